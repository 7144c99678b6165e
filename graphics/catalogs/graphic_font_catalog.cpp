#include "graphics/catalogs/graphic_font_catalog.h"

#include <utility>

namespace rhv::project {
namespace {

GraphicFontAsset FontRow(const char* id, const char16_t* family, const char* assetPath,
                     const char* sha256, const char* copyright, const char* sourceUrl,
                     std::vector<std::string> scripts) {
  GraphicFontAsset row;
  row.id = id;
  row.family = family;
  row.assetPath = assetPath;
  row.sha256 = sha256;
  row.licenseId = "OFL-1.1";
  row.copyright = copyright;
  row.sourceUrl = sourceUrl;
  row.supportedScripts = std::move(scripts);
  return row;
}

// The digests are those of the files under resources/graphic-fonts, which the program carries
// and writes out; the copyright lines and sources come from each font's own licence file.
std::vector<GraphicFontAsset> BuildCatalog() {
  return {
      FontRow("abril-fatface", u"Abril Fatface", "bundled://fonts/AbrilFatface/AbrilFatface-Regular.ttf",
          "583d89b4dee24140d8c2228b55a5b71668c172c06ee2a7c71e1d1892b2eb01d7",
          "Copyright (c) 2011, TypeTogether (www.type-together.com),",
          "https://fonts.google.com/specimen/Abril+Fatface", {"Latn"}),
      FontRow("alfa-slab-one", u"Alfa Slab One", "bundled://fonts/AlfaSlabOne/AlfaSlabOne-Regular.ttf",
          "5973b4362364338163f3e44d858e466b8ed4735100e54786cb2349c3adb7eb6f",
          "Copyright 2016 The Alfa Slab One Project Authors, with Reserved Font Name \"Alfa Slab\".",
          "https://fonts.google.com/specimen/Alfa+Slab+One", {"Latn"}),
      FontRow("anton", u"Anton", "bundled://fonts/Anton/Anton-Regular.ttf",
          "97aae409210d255fb3b92f18c8af2ed14941e10a1ee134a35bb91f52086de1d0",
          "Copyright 2020 The Anton Project Authors",
          "https://github.com/googlefonts/AntonFont.git", {"Latn"}),
      FontRow("archivo-black", u"Archivo Black", "bundled://fonts/ArchivoBlack/ArchivoBlack-Regular.ttf",
          "eebc45532e97d1c28998f1a44029562452df7fecc20401ad2eb06f53126a2602",
          "Copyright 2017 The Archivo Black Project Authors",
          "https://github.com/Omnibus-Type/ArchivoBlack", {"Latn"}),
      FontRow("audiowide", u"Audiowide", "bundled://fonts/Audiowide/Audiowide-Regular.ttf",
          "434a720871336d359378beff5ebff3f9fd654d958693d272c7c6f2e271c7e41c",
          "Copyright (c) 2012, Brian J. Bonislawsky DBA Astigmatic (AOETI) (astigma@astigmatic.com), with Reserved Font Names \"Audiowide\"",
          "https://fonts.google.com/specimen/Audiowide", {"Latn"}),
      FontRow("bangers", u"Bangers", "bundled://fonts/Bangers/Bangers-Regular.ttf",
          "1f9bcc5a779979918a0b8bbff38c87378040f0e52a45eecd47be7b2c6da363c2",
          "Copyright 2010 The Bangers Project Authors",
          "https://github.com/googlefonts/bangers", {"Latn"}),
      FontRow("bebas-neue", u"Bebas Neue", "bundled://fonts/BebasNeue/BebasNeue-Regular.ttf",
          "830ea186acffc2316ed1a4e42319246ba3b46b04e33a211079249bf901193f04",
          "Copyright \xc2\xa9"" 2010 by Dharma Type.",
          "https://fonts.google.com/specimen/Bebas+Neue", {"Latn"}),
      FontRow("black-ops-one", u"Black Ops One", "bundled://fonts/BlackOpsOne/BlackOpsOne-Regular.ttf",
          "5d505959baae778ca9ade82c0fed076aa5109eec2a69b9104462a7bd0c728fdb",
          "Copyright 2022 The Black-Ops Project Authors",
          "https://github.com/googlefonts/googlefonts-project-template", {"Latn"}),
      FontRow("bodoni-moda", u"Bodoni Moda", "bundled://fonts/BodoniModa/BodoniModa-Regular.ttf",
          "dbaeda699ab78fd9f1012b0ed4ecf9a223432a7baf359489525b083c44c512e7",
          "Copyright 2020 The Bodoni Moda Project Authors",
          "https://github.com/indestructible-type/Bodoni", {"Latn"}),
      FontRow("boogaloo", u"Boogaloo", "bundled://fonts/Boogaloo/Boogaloo-Regular.ttf",
          "6aa7c9f7096b090a6783e31278abf907ec84a4bd98f280c925ab033d1fe91eb7",
          "Copyright (c) 2011, John Vargas Beltr\xef\xbf\xbd""n\xef\xbf\xbd"" (www.johnvargasbeltran.com|john.vargasbeltran@gmail.com),",
          "https://fonts.google.com/specimen/Boogaloo", {"Latn"}),
      FontRow("bowlby-one", u"Bowlby One", "bundled://fonts/BowlbyOne/BowlbyOne-Regular.ttf",
          "548d91fca66a93441b1906b36384e4b7c0be355684b3fc5e725f252657a4d334",
          "Copyright (c) 2011 by vernon adams (vern@newtypography.co.uk),",
          "https://fonts.google.com/specimen/Bowlby+One", {"Latn"}),
      FontRow("bricolage-grotesque", u"Bricolage Grotesque", "bundled://fonts/BricolageGrotesque/BricolageGrotesque-Regular.ttf",
          "972a6d098c9867ae131d0ea99e221e63976b11a19d4b931c2c7ace525674e4f6",
          "Copyright 2022 The Bricolage Grotesque Project Authors",
          "https://github.com/ateliertriay/bricolage", {"Latn"}),
      FontRow("bungee", u"Bungee", "bundled://fonts/Bungee/Bungee-Regular.ttf",
          "b90c3ca443713b070cb1dec6a3bb1ef7572c2b565c431d9a85d74bbfa07e24cc",
          "Copyright 2023 The Bungee Project Authors",
          "https://github.com/djrrb/Bungee", {"Latn"}),
      FontRow("caveat", u"Caveat", "bundled://fonts/Caveat/Caveat-Regular.ttf",
          "271ee7c4a60b1be2ba13a66990e7475c76c982ac6e906c9db25139976282f6b8",
          "Copyright 2014 The Caveat Project Authors",
          "https://github.com/googlefonts/caveat", {"Latn", "Cyrl"}),
      FontRow("concert-one", u"Concert One", "bundled://fonts/ConcertOne/ConcertOne-Regular.ttf",
          "6815318f61c9662d9d553476965ce137185f0c790bf47fb08932b58fcc71dc2d",
          "Copyright (c) 2011 Johan Kallas (johankallas@gmail.com),",
          "https://fonts.google.com/specimen/Concert+One", {"Latn"}),
      FontRow("eb-garamond", u"EB Garamond", "bundled://fonts/EBGaramond/EBGaramond-Regular.ttf",
          "d5baed6e48bf4c99a770e6edc86ddaf67942bb1850491ed54f94d5c2c213531e",
          "Copyright 2017 The EB Garamond Project Authors",
          "https://github.com/octaviopardo/EBGaramond12", {"Latn", "Grek", "Cyrl"}),
      FontRow("fraunces-144pt", u"Fraunces 144pt", "bundled://fonts/Fraunces/Fraunces144pt-Regular.ttf",
          "e158754df1718485b49f7ba8c5b6d8ae118ddde505bde8b017de055035bc1845",
          "Copyright 2018 The Fraunces Project Authors",
          "https://github.com/undercasetype/Fraunces", {"Latn"}),
      FontRow("fredoka", u"Fredoka", "bundled://fonts/Fredoka/Fredoka-Regular.ttf",
          "9f146128c709160d76662a275d8363a5da6cdca2490341d133f0802397e9b641",
          "Copyright 2016 The Fredoka Project Authors",
          "https://github.com/hafontia/Fredoka-One", {"Latn", "Hebr"}),
      FontRow("instrument-serif", u"Instrument Serif", "bundled://fonts/InstrumentSerif/InstrumentSerif-Regular.ttf",
          "56ac3be03ac3ba283196b3e77850ab2ffcf56cfb6fd3212c5620109a972f8c99",
          "Copyright 2022 The Instrument Serif Project Authors",
          "https://github.com/Instrument/instrument-serif", {"Latn"}),
      FontRow("inter", u"Inter", "bundled://fonts/Inter/Inter-Regular.ttf",
          "a414b48aa577ef2c62ebb135341ddeef33ee26a4f5dc9f787f93c1aab08ebb50",
          "Copyright 2020 The Inter Project Authors",
          "https://github.com/rsms/inter", {"Latn", "Grek", "Cyrl"}),
      FontRow("jetbrains-mono", u"JetBrains Mono", "bundled://fonts/JetBrainsMono/JetBrainsMono-Regular.ttf",
          "b6b1ff4ddefe36d7f2a6174e1d001cab374e594519ee9049af028d577b64c5f5",
          "Copyright 2020 The JetBrains Mono Project Authors",
          "https://github.com/JetBrains/JetBrainsMono", {"Latn", "Grek", "Cyrl", "Zsym"}),
      FontRow("limelight", u"Limelight", "bundled://fonts/Limelight/Limelight-Regular.ttf",
          "5d2c9f43d8cb4d49481a39a33cdc2a9157b1fcbfb381063a11617ede209a105c",
          "Copyright (c) 2011 by Sorkin Type Co (www.sorkintype.com),",
          "https://fonts.google.com/specimen/Limelight", {"Latn"}),
      FontRow("monoton", u"Monoton", "bundled://fonts/Monoton/Monoton-Regular.ttf",
          "1565b395f454d5c2642d0f411030051e7342fbaf6d5bfc5da5899c47ecd3511e",
          "Copyright (c) 2011 by vernon adams (vern@newtypography.co.uk),",
          "https://fonts.google.com/specimen/Monoton", {"Latn"}),
      FontRow("orbitron", u"Orbitron", "bundled://fonts/Orbitron/Orbitron-Regular.ttf",
          "739162ac8e6fcadb559226f2fee57f55baad126728cec901b321042c7224088e",
          "Copyright 2018 The Orbitron Project Authors, with Reserved Font Name: \"Orbitron\"",
          "https://github.com/theleagueof/orbitron", {"Latn"}),
      FontRow("oswald", u"Oswald", "bundled://fonts/Oswald/Oswald-Regular.ttf",
          "147373bfe10a9b1e0eb649bcf6408566d0cb7334271845f24d4c224cca1c4412",
          "Copyright 2016 The Oswald Project Authors",
          "https://github.com/googlefonts/OswaldFont", {"Latn", "Cyrl"}),
      FontRow("pacifico", u"Pacifico", "bundled://fonts/Pacifico/Pacifico-Regular.ttf",
          "4dac9db3fa9ca072f7861fd916bf04bdceac6069d0f3a886f5e523d922e918f1",
          "Copyright 2018 The Pacifico Project Authors",
          "https://github.com/googlefonts/Pacifico", {"Latn", "Cyrl"}),
      FontRow("poiret-one", u"Poiret One", "bundled://fonts/PoiretOne/PoiretOne-Regular.ttf",
          "9cf265b139648b36b6c0afdfeb0bf27f7e66db9a16094bc40f644d8da05bc318",
          "Copyright 2011 The Poiret One Project Authors",
          "https://github.com/alexeiva/poiretone", {"Latn"}),
      FontRow("paytone-one", u"Paytone One", "bundled://fonts/PaytoneOne/PaytoneOne-Regular.ttf",
          "56e9d93b9697c90743818faddadd61f2997dc8d62c4ee1858b78f4e19d3cc597",
          "Copyright 2011 The Paytone Project Authors,",
          "https://github.com/googlefonts/paytoneFont", {"Latn"}),
      FontRow("press-start-2p", u"Press Start 2P", "bundled://fonts/PressStart2P/PressStart2P-Regular.ttf",
          "8d0248e41694fdd875dbcde859ee1bae5982ecfdc6c7e5e451b48950d29ba95a",
          "Copyright 2012 The Press Start 2P Project Authors (cody@zone38.net), with Reserved Font Name \"Press Start 2P\".",
          "https://fonts.google.com/specimen/Press+Start+2P", {"Latn"}),
      FontRow("righteous", u"Righteous", "bundled://fonts/Righteous/Righteous-Regular.ttf",
          "d8127a961758fcec3fa59de792a3d4b457b6d62c7007300daee3bdd9ca74b8ef",
          "Copyright (c) 2011 by Brian J. Bonislawsky DBA Astigmatic (AOETI)",
          "https://fonts.google.com/specimen/Righteous", {"Latn"}),
      FontRow("russo-one", u"Russo One", "bundled://fonts/RussoOne/RussoOne-Regular.ttf",
          "ba5a79c9a716c4c6cbf88539bbbcd6a60412d4e4b7b9362a252b575e80e6d87a",
          "Copyright (c) 2011-2012, Jovanny Lemonad (jovanny.ru), with Reserved Font Name \"Russo\"",
          "https://fonts.google.com/specimen/Russo+One", {"Latn"}),
      FontRow("saira-stencil-one", u"Saira Stencil One", "bundled://fonts/SairaStencilOne/SairaStencilOne-Regular.ttf",
          "29271c256d168394f1aa73fb4da3c57d1c2f48e38acd01f824c636c9932150cc",
          "Copyright 2019 The Saira Stencil Project Authors",
          "https://github.com/Omnibus-Type/Saira/SairaStencil", {"Latn"}),
      FontRow("shrikhand", u"Shrikhand", "bundled://fonts/Shrikhand/Shrikhand-Regular.ttf",
          "00269b4efb014de272c9313e16b7e166617c6fdac819a2bb063ef1e371b5801b",
          "Copyright (c) 2015 Jonny Pinhorn (jonpinhorn.typedesign@gmail.com)",
          "https://fonts.google.com/specimen/Shrikhand", {"Latn"}),
      FontRow("sixtyfour", u"Sixtyfour", "bundled://fonts/Sixtyfour/Sixtyfour[BLED,SCAN].ttf",
          "f2685443f6896ab9b20666fd45e1d03f138aa5fdfc1af1dc935c932499143c75",
          "Copyright 2021 The Sixtyfour Project Authors",
          "https://github.com/jenskutilek/homecomputer-fonts", {"Latn"}),
      FontRow("space-grotesk", u"Space Grotesk", "bundled://fonts/SpaceGrotesk/SpaceGrotesk-Regular.ttf",
          "637578d47b0e70e02b3eb5056847dd9add17bd683234d28f5d11a6cf66ff2725",
          "Copyright 2020 The Space Grotesk Project Authors",
          "https://github.com/floriankarsten/space-grotesk", {"Latn"}),
      FontRow("space-mono", u"Space Mono", "bundled://fonts/SpaceMono/SpaceMono-Regular.ttf",
          "508a2a382b46a55be24d9edb70ce7d59be695cd5808e641fda24c40864b0d5d2",
          "Copyright 2016 The Space Mono Project Authors",
          "https://github.com/googlefonts/spacemono", {"Latn"}),
      FontRow("syne", u"Syne", "bundled://fonts/Syne/Syne-Regular.ttf",
          "c0ce0f962c48c3b86237e6f057324e245266bb3fe00644dc26cb7b1c67288af6",
          "Copyright 2017 The Syne Project Authors",
          "https://gitlab.com/bonjour-monde/fonderie/syne-typeface", {"Latn", "Grek"}),
      FontRow("titan-one", u"Titan One", "bundled://fonts/TitanOne/TitanOne-Regular.ttf",
          "bcac194b2c80941682789e854d0515855a41dfa0d3f209fbf1725b15cd9fd063",
          "Copyright (c) 2011, Rodrigo Fuenzalida (www.rfuenzalida.com|hello@rfuenzalida.com),",
          "https://fonts.google.com/specimen/Titan+One", {"Latn"}),
      FontRow("zilla-slab", u"Zilla Slab", "bundled://fonts/ZillaSlab/ZillaSlab-Regular.ttf",
          "535bfbb78ba64ecae4c744c4dc9b0ace90bad3849ac1d878187f323cb5bade99",
          "Copyright 2017, The Mozilla Foundation",
          "https://fonts.google.com/specimen/Zilla+Slab", {"Latn"}),
      FontRow("oswald-bold", u"Oswald", "bundled://fonts/Oswald/Oswald-Bold.ttf",
          "21843a0ccca2e97030da1330961646510ed6e9b8bb39620974c1195b9803034a",
          "Copyright 2016 The Oswald Project Authors",
          "https://github.com/googlefonts/OswaldFont", {"Latn", "Cyrl"}),
      FontRow("space-grotesk-bold", u"Space Grotesk", "bundled://fonts/SpaceGrotesk/SpaceGrotesk-Bold.ttf",
          "8fb63865c6afd083723dc1775548306b7751f20397bebcb79646032c598c81b9",
          "Copyright 2020 The Space Grotesk Project Authors",
          "https://github.com/floriankarsten/space-grotesk", {"Latn"}),
      FontRow("syne-extra-bold", u"Syne", "bundled://fonts/Syne/Syne-ExtraBold.ttf",
          "d84d119deba177715dd6ee2fd0d23b72b2591f5885d2394e6903c47cf9461587",
          "Copyright 2017 The Syne Project Authors",
          "https://gitlab.com/bonjour-monde/fonderie/syne-typeface", {"Latn", "Grek"}),
      FontRow("fraunces-144pt-bold", u"Fraunces 144pt", "bundled://fonts/Fraunces/Fraunces144pt-Bold.ttf",
          "c63661e24ca813a1c09b18f8afc47d6e3857c35b359b9d72b1ee41a8bcd8e0a1",
          "Copyright 2018 The Fraunces Project Authors",
          "https://github.com/undercasetype/Fraunces", {"Latn"}),
      FontRow("zilla-slab-bold", u"Zilla Slab", "bundled://fonts/ZillaSlab/ZillaSlab-Bold.ttf",
          "ec5a3ec1bccca134e1cf0de2bdbd8f88b35c0756ad3997460a55f6da6c07bbf4",
          "Copyright 2017, The Mozilla Foundation",
          "https://fonts.google.com/specimen/Zilla+Slab", {"Latn"}),
      FontRow("instrument-serif-italic", u"Instrument Serif", "bundled://fonts/InstrumentSerif/InstrumentSerif-Italic.ttf",
          "9c86e4d5a47b50224a2463a9eca8535835257c8e85c470c2c6b454b1af6f046e",
          "Copyright 2022 The Instrument Serif Project Authors",
          "https://github.com/Instrument/instrument-serif", {"Latn"}),
  };
}

}  // namespace

const std::vector<GraphicFontAsset>& GraphicFonts() {
  static const std::vector<GraphicFontAsset> catalog = BuildCatalog();
  return catalog;
}

const std::vector<GraphicFontAsset>& ImportGraphicFonts() {
  return GraphicFonts();
}

const GraphicFontAsset* FindGraphicFont(std::string_view id) {
  for (const GraphicFontAsset& row : GraphicFonts()) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace rhv::project
