#!/usr/bin/env python3
"""Writes catalog/looks/look_presets.inc, the table of the 171 built-in looks.

Usage (from the repository root):
    python3 scripts/generate_look_presets.py catalog/effects/look_params.cpp \
        catalog/looks/look_presets.inc

The Look parameters' names, defaults and ranges are read from the parameter table given as the
first argument, so the looks can never drift from the effect they set. The hand-made looks are
written out below value by value; the others get their parameters from their tags, spread so
that each parameter is set by exactly the number of looks listed in PARAM_COUNTS, and their
values from a seeded generator, so the output is the same on every run.
"""

import random
import re
import sys
import zlib

# How many looks set each parameter, over the whole catalogue.
PARAM_COUNTS = [
    ("Print Contrast", 167), ("Contrast", 142), ("Color Density", 141), ("Saturation", 137),
    ("Print Tone", 135), ("Grain Amount", 113), ("Print Grain", 113), ("Vignette Amount", 85),
    ("Temperature", 80), ("Shadows", 62), ("Highlights", 56), ("Shadow Strength", 49),
    ("Shadow Hue", 47), ("Grain Size", 46), ("Fade", 42), ("Vignette Size", 41),
    ("Shoulder", 40), ("Tint", 40), ("Shoulder Start", 38), ("Exposure", 36), ("Diffusion", 36),
    ("Highlight Strength", 35), ("Halation Amount", 35), ("Soften", 35), ("Soften Detail", 35),
    ("Soften Skin", 35), ("Highlight Hue", 33), ("Split Highlight Hue", 33),
    ("Split Highlight", 33), ("Skin Protect", 31), ("Pivot", 30), ("Soften Falloff", 30),
    ("Soften Radius", 30), ("Split Shadow Hue", 28), ("Split Shadow", 28), ("Vibrance", 28),
    ("Vignette Softness", 26), ("Clarity", 26), ("Monochrome", 25), ("Bloom", 25),
    ("Posterize", 23), ("Grain Chroma", 22), ("Diffusion Threshold", 22),
    ("Bloom Threshold", 22), ("Diffusion Size", 21), ("Bloom Size", 21),
    ("Aberration Blue", 20), ("Shadow Luma", 19), ("Halation Threshold", 19),
    ("Green Weight", 18), ("Blue Weight", 18), ("Aberration Red", 17), ("Red Weight", 15),
    ("Thermal", 14), ("Palette Hue", 14), ("Palette Spread", 14), ("Ink", 10),
    ("Scan Lines", 10), ("Halation Size", 9), ("Gate Weave", 9), ("Dust", 9), ("Hue Shift", 9),
    ("Solarize", 9), ("Age Seed", 8), ("Plastic", 8), ("Dither", 8), ("Pixel Size", 8),
    ("Flicker", 7), ("Grain Shadows", 7), ("Midtone Hue", 6), ("Midtone Strength", 6),
    ("Gradient Top Hue", 6), ("Gradient Top", 6), ("Streak Amount", 6), ("Streak Length", 6),
    ("Streak Threshold", 6), ("Streak Tint", 6), ("Bloom Color", 6), ("Halftone", 6),
    ("Vignette Roundness", 5), ("Bloom Tint", 5), ("Bleach Bypass", 4),
    ("Grain Highlights", 4), ("Gradient Bottom Hue", 4), ("Gradient Bottom", 4),
    ("Gradient Softness", 4), ("Distortion", 4), ("Cross Process", 3), ("Split Balance", 3),
    ("Squeeze", 3), ("Streak Arms", 3), ("Gradient Center", 2), ("Streak Angle", 2),
    ("Scratches", 2), ("Highlight Luma", 1), ("Focus Amount", 1), ("Focus Position", 1),
    ("Focus Width", 1), ("Isolate Hue", 1), ("Isolate Range", 1),
]

# Index ranges of the categories, in catalogue order.
CATEGORY_BLOCKS = [
    (0, 12, "Cinematic"), (13, 33, "Film"), (34, 47, "Mood"), (48, 53, "Clean"),
    (54, 60, "Black and White"), (61, 66, "Portrait"), (67, 77, "Glass"), (78, 87, "Glamour"),
    (88, 97, "Vintage"), (98, 104, "Classic"), (105, 108, "Cartoon"), (109, 113, "Inferno"),
    (114, 119, "Arcade"), (120, 125, "Demoscene"), (126, 129, "Handmade"),
    (130, 133, "Surreal"), (134, 137, "Cinematic"), (138, 139, "Mood"), (140, 140, "Surreal"),
    (141, 141, "Clean"), (142, 143, "Mood"), (144, 145, "Cinematic"), (146, 146, "Surreal"),
    (147, 152, "Vintage"), (153, 158, "Film"), (159, 164, "Glass"), (165, 170, "Vintage"),
]

# The looks written out value by value: index -> (description, overrides).
FIXED = {
    0: ("Teal shadows against warm skin, the modern action grade.", [
        ("Contrast", 6), ("Shadow Hue", 190), ("Shadow Strength", 18), ("Shadow Luma", -4),
        ("Highlight Hue", 35), ("Highlight Strength", 12), ("Skin Protect", 60),
        ("Saturation", 96), ("Halation Amount", 12), ("Halation Threshold", 75),
        ("Vignette Amount", -24), ("Vignette Size", 62), ("Vignette Softness", 72),
        ("Grain Amount", 8), ("Highlights", -12), ("Shoulder Start", 42), ("Shoulder", 55),
        ("Print Contrast", 26), ("Color Density", 18), ("Print Tone", 3), ("Print Grain", 100)]),
    6: ("Daylight pulled down to moonlight: underexposed, blue, and quiet.", [
        ("Exposure", -1.35), ("Temperature", -42), ("Tint", -8), ("Contrast", 6), ("Pivot", 34),
        ("Highlights", -26), ("Saturation", 62), ("Shadow Hue", 225), ("Shadow Strength", 26),
        ("Shadow Luma", -10), ("Highlight Hue", 215), ("Highlight Strength", 18),
        ("Skin Protect", 35), ("Vignette Amount", -48), ("Vignette Size", 58),
        ("Vignette Softness", 62), ("Grain Amount", 14), ("Print Contrast", 20),
        ("Color Density", -12), ("Print Tone", -16), ("Print Grain", 100)]),
    12: ("A filmic curve and nothing else: a soft shoulder, a gentle toe, a little halation, fine "
         "grain, and no color of its own to grade around.", [
             ("Contrast", 5), ("Shadows", 10), ("Shoulder Start", 42), ("Shoulder", 60),
             ("Halation Amount", 18), ("Halation Threshold", 76), ("Grain Amount", 8),
             ("Grain Size", 42), ("Print Contrast", 30), ("Print Grain", 100)]),
    29: ("Slow daylight stock and nothing else: tight grain that rides the midtones and leaves "
         "true black and paper white alone. Put it over a grade you already like.", [
             ("Grain Amount", 16), ("Grain Size", 24), ("Grain Shadows", 46),
             ("Grain Highlights", 28), ("Grain Chroma", 8), ("Print Grain", 100)]),
    30: ("Everyday four-hundred speed stock: grain you can see at full screen, still riding the "
         "midtones. Lay it over a finished grade.", [
             ("Grain Amount", 24), ("Grain Size", 38), ("Grain Shadows", 52),
             ("Grain Highlights", 34), ("Grain Chroma", 12), ("Print Grain", 100)]),
    31: ("High-speed stock with big, loose grain and a touch of color in it. Lay it over a "
         "finished grade when the picture should feel handheld and real.", [
             ("Grain Amount", 34), ("Grain Size", 56), ("Grain Shadows", 58),
             ("Grain Highlights", 38), ("Grain Chroma", 18), ("Print Grain", 100)]),
    36: ("Magenta over cyan with hot saturated highlights.", [
        ("Gradient Top Hue", 315), ("Gradient Top", 34), ("Gradient Bottom Hue", 190),
        ("Gradient Bottom", 30), ("Gradient Softness", 60), ("Contrast", 5), ("Fade", 10),
        ("Saturation", 114), ("Diffusion", 22), ("Diffusion Threshold", 65), ("Grain Amount", 8),
        ("Print Contrast", 24), ("Color Density", 30), ("Print Tone", -6), ("Print Grain", 100)]),
    51: ("Hard local contrast and lifted vibrance to bring a flat source back. The structure "
         "look, where Vivid is the color one.", [
             ("Contrast", 6), ("Shadows", -2), ("Highlights", -22), ("Saturation", 106),
             ("Vibrance", 38), ("Clarity", 24), ("Shoulder Start", 42), ("Shoulder", 65),
             ("Print Contrast", 28), ("Color Density", 14)]),
    56: ("A red filter over the lens: black skies, pale skin, hard drama.", [
        ("Monochrome", 100), ("Red Weight", 120), ("Green Weight", 26), ("Blue Weight", 0),
        ("Contrast", 7), ("Shadows", -4), ("Clarity", 10), ("Grain Amount", 14),
        ("Highlights", -20), ("Shoulder Start", 42), ("Shoulder", 65), ("Print Contrast", 32),
        ("Print Grain", 100)]),
    66: ("Skin evened where it is blotchy and left alone where it has texture, under a light "
         "diffusion glow. Detail is the dial that decides between skin and plastic.", [
             ("Temperature", 5), ("Contrast", -2), ("Saturation", 96), ("Vibrance", 8),
             ("Soften", 52), ("Soften Radius", 42), ("Soften Detail", 72), ("Soften Skin", 92),
             ("Diffusion", 18), ("Diffusion Threshold", 55), ("Halation Amount", 10),
             ("Print Contrast", -12), ("Color Density", 4), ("Print Tone", 4)]),
    68: ("Blue-leaning highlights and shadows under a soft neutral bloom, with a wide falloff "
         "that runs oval as the frame gets wider. The character of wide-screen glass rather "
         "than its geometry.", [
             ("Contrast", 5), ("Saturation", 94), ("Shadow Hue", 215), ("Shadow Strength", 10),
             ("Highlight Hue", 205), ("Highlight Strength", 14), ("Skin Protect", 55),
             ("Aberration Blue", 8), ("Diffusion", 22), ("Diffusion Size", 78),
             ("Diffusion Threshold", 70), ("Bloom", 26), ("Bloom Size", 60),
             ("Bloom Threshold", 40), ("Streak Amount", 30), ("Streak Length", 50),
             ("Streak Threshold", 64), ("Streak Tint", 208), ("Squeeze", 20),
             ("Vignette Amount", -26), ("Vignette Size", 70), ("Vignette Roundness", -30),
             ("Print Contrast", 16), ("Color Density", 8), ("Print Tone", -12), ("Soften", 18),
             ("Soften Falloff", 90), ("Soften Radius", 60), ("Soften Detail", 30),
             ("Soften Skin", 0)]),
    87: ("Hard monochrome with one hue left in it. The retained color is set by Isolate Hue, so "
         "the same look can keep a red coat or a green sign.", [
             ("Contrast", 40), ("Pivot", 42), ("Shadows", -30), ("Highlights", -50),
             ("Shoulder Start", 44), ("Shoulder", 70), ("Monochrome", 100), ("Red Weight", 44),
             ("Green Weight", 46), ("Blue Weight", 10), ("Isolate Hue", 4), ("Isolate Range", 24),
             ("Clarity", 30), ("Grain Amount", 14), ("Print Contrast", 44), ("Print Grain", 100)]),
    103: ("Neutral black and white with a gentle print curve and no color cast.", [
        ("Monochrome", 100), ("Print Contrast", 8)]),
    105: ("Boiling black outlines, flat loud color, and coarse printed dots.", [
        ("Contrast", 18), ("Saturation", 146), ("Vibrance", 34), ("Posterize", 82), ("Ink", 82),
        ("Halftone", 24), ("Grain Amount", 8), ("Print Contrast", 22), ("Color Density", 24),
        ("Print Tone", 5), ("Print Grain", 100)]),
    113: ("A full heat-map rainbow with pulsing-looking scan stripes.", [
        ("Contrast", 26), ("Saturation", 164), ("Thermal", 100), ("Palette Hue", 308),
        ("Palette Spread", 100), ("Posterize", 34), ("Dither", 22), ("Scan Lines", 38),
        ("Print Contrast", 8)]),
    114: ("Chunky saturated pixels with CRT scan lines and black borders.", [
        ("Contrast", 27), ("Saturation", 153), ("Vibrance", 24), ("Pixel Size", 12),
        ("Posterize", 88), ("Dither", 28), ("Scan Lines", 82), ("Vignette Amount", -44),
        ("Print Contrast", 28), ("Color Density", 24), ("Print Tone", -6)]),
    120: ("Reflective silver, rainbow bands, checker energy, and hard highlights.", [
        ("Contrast", 35), ("Saturation", 144), ("Solarize", 58), ("Thermal", 32),
        ("Palette Hue", 190), ("Palette Spread", 100), ("Posterize", 30), ("Plastic", 78),
        ("Halation Amount", 38), ("Print Contrast", 34), ("Color Density", 22),
        ("Print Tone", -14)]),
    126: ("Harsh toner black and white with paper dots, streaks, and crushed edges.", [
        ("Monochrome", 100), ("Contrast", 53), ("Shadows", -58), ("Posterize", 100),
        ("Halftone", 72), ("Ink", 100), ("Dither", 34), ("Grain Amount", 38),
        ("Print Contrast", 52), ("Print Tone", 8), ("Print Grain", 100)]),
    146: ("Crushed monochrome surveillance with scan lines, blocks, and hot highlights.", [
        ("Monochrome", 100), ("Contrast", 44), ("Shadows", -48), ("Highlights", 24),
        ("Pixel Size", 4), ("Posterize", 76), ("Dither", 64), ("Scan Lines", 100),
        ("Solarize", 16), ("Grain Amount", 34), ("Print Contrast", 46), ("Print Tone", -10),
        ("Print Grain", 100)]),
    170: ("A limited pixel palette with faint scan lines, bloom, and modest channel separation.", [
        ("Pixel Size", 6), ("Posterize", 24), ("Dither", 14), ("Scan Lines", 10),
        ("Saturation", 105), ("Temperature", -8), ("Aberration Red", 4), ("Aberration Blue", -4),
        ("Bloom", 4), ("Bloom Threshold", 82), ("Highlights", -10), ("Print Contrast", 16),
        ("Color Density", 12), ("Print Tone", -6)]),
}

# Every look in catalogue order: name, tags that steer its parameters and values, and, for the
# looks not written out above, its description.
LOOKS = [
    ("Teal and Orange", "", None),
    ("Desert Amber", "warm wheels curve grain vig bright",
     "Sun-baked amber highlights over dusty brown shadows, with the heat haze of a long "
     "desert afternoon."),
    ("North Sea", "cool wheels grain vig fade",
     "Cold steel-blue water and pale skies, low saturation and a hard grey horizon."),
    ("Battle Worn", "cool wheels grain sharp bleach vig dark",
     "Drained color, gritty texture, and heavy shadows for war and survival stories."),
    ("High Noir", "mono curve grain vig dark sharp",
     "Deep blacks, hard light, and silver highlights in the style of a forties crime picture."),
    ("Print Stock", "wheels curve grain glow soft",
     "The feel of a release print: dense color, rich blacks, and a soft roll-off in the "
     "highlights."),
    ("Day for Night", "", None),
    ("Gunmetal", "cool wheels sharp grain bleach",
     "Cool grey-blue metal tones with crisp detail and restrained skin."),
    ("Sodium Night", "warm wheels glow vig dark grain split",
     "Orange street lamps against deep teal shadows, a city after midnight."),
    ("Bronze Age", "warm wheels curve grain vig",
     "Burnished bronze midtones and heavy golden highlights for epic, sunlit scenes."),
    ("Chase Scene", "sharp wheels cool grain vig",
     "Punchy contrast and cool shadows that keep fast action readable."),
    ("Deep Orbit", "cool wheels glow vig dark grad",
     "Inky space blacks, cold blue fill, and glowing highlights like a capsule window."),
    ("Cine Base", "", None),
    ("Skip Bleach", "bleach sharp grain curve",
     "Silver left in the print: muted color, harsh contrast, and metallic highlights."),
    ("Acid Wash", "cross grain fade split",
     "Cross-processed color with shifted hues, acid greens, and blown-out highlights."),
    ("Faded Reel", "fade grain age warm split",
     "An old projection print with lifted blacks, pale color, and a gentle flicker."),
    ("Tintype", "mono warm grain age vig",
     "Metal-plate portraiture: dark brown tones, uneven exposure, and a heavy vignette."),
    ("Charcoal", "mono grain curve dark",
     "Soft smoky blacks and matte greys, like a drawing in charcoal on rough paper."),
    ("Emerald", "wheels grain curve split",
     "Rich green shadows and cool highlights from a stock known for its deep greens."),
    ("Summer Negative", "warm grain fade split bright soft",
     "Warm, forgiving color negative with glowing skin and bright summer skies."),
    ("Portrait Negative", "warm grain soft skin fade",
     "A gentle portrait negative: natural skin, low contrast, and fine pastel color."),
    ("Slide Punch", "sharp grain curve",
     "Slide film saturation with deep blues, dense reds, and unforgiving contrast."),
    ("Pushed Stock", "grain sharp curve dark",
     "Film pushed two stops: coarse grain, crushed blacks, and hard midtones."),
    ("Instant Memory", "fade warm split grain age soft",
     "Instant-print color with creamy highlights, green-tinged shadows, and soft fade."),
    ("Redscale", "warm grain fade",
     "Film exposed through its back: everything in reds, oranges, and deep amber."),
    ("Expired Roll", "fade grain age cross split",
     "A roll left too long in the drawer, with shifted color, fog, and faded blacks."),
    ("Two Strip", "split grain fade",
     "Early two-color process: coral reds and teal greens, with no true blue."),
    ("Saffron Print", "warm grain split curve",
     "A golden, spice-colored print with rich yellows and amber skin."),
    ("Three Strip", "grain curve wheels",
     "Bold dye-transfer primaries with saturated reds and painterly density."),
    ("Fine Emulsion", "", None),
    ("Standard Emulsion", "", None),
    ("Fast Emulsion", "", None),
    ("Pushed Emulsion", "grain dark curve",
     "Fast stock pushed in development: heavy clumped grain and blacks that break up."),
    ("Tungsten Night", "cool grain wheels glow dark",
     "Tungsten-balanced film under mixed night light: blue streets and glowing windows."),
    ("Golden Hour", "warm glow split vig bright soft",
     "The last hour of sun: long warm light, honeyed skin, and soft glowing highlights."),
    ("Gauze", "glow soft fade",
     "A fine veil over the lens that softens edges and lifts the shadows."),
    ("Neon Sunset", "", None),
    ("Moonlit", "cool dark vig wheels",
     "Silvery blue night light with deep shadows and quiet, cold highlights."),
    ("Horror Green", "wheels dark vig grain",
     "Sickly green midtones and crushed shadows for dread and unease."),
    ("Fluorescent", "wheels tint flat",
     "The flat green cast of office tubes, harsh and slightly unsettling."),
    ("First Frost", "cool fade bright split",
     "Icy pale blues, a lifted floor, and the thin light of a winter morning."),
    ("Amber Autumn", "warm split grain vig",
     "Rust, ochre, and amber leaves under a low warm sun."),
    ("Spring Pastel", "fade bright split soft",
     "Soft pinks and mint greens with airy highlights and gentle contrast."),
    ("After Hours", "cool glow dark vig split",
     "A late bar lit by neon: deep blue shadows and warm practical lights."),
    ("Sea Glass", "cool fade split",
     "Frosted aqua and soft green tones, like glass worn smooth by the tide."),
    ("Coffeehouse", "warm fade grain vig split",
     "Warm browns, creamy highlights, and a cosy low-contrast glow."),
    ("Storm Light", "cool dark grad sharp vig",
     "Slate skies, bruised shadows, and the strange bright light before rain."),
    ("Candlelit", "warm dark glow vig",
     "Flickering orange warmth falling off into soft dark corners."),
    ("Vivid", "sharp bright",
     "Clean, rich color with strong saturation and crisp contrast. The color look, where "
     "Punch is the structure one."),
    ("High Key", "bright fade soft",
     "Bright, airy exposure with open shadows and clean whites."),
    ("Low Key", "dark curve vig",
     "Dark, moody exposure with deep shadows and controlled highlights."),
    ("Punch", "", None),
    ("Soft Matte", "fade soft",
     "A gentle matte finish with lifted blacks and softened contrast."),
    ("Neutral Boost", "sharp",
     "A light lift of contrast and color that stays true to the source."),
    ("Fine Silver", "mono grain curve",
     "Smooth, finely graded black and white with delicate silver highlights."),
    ("Pushed Silver", "mono grain sharp dark",
     "Black and white pushed hard: gritty grain, deep blacks, and bright edges."),
    ("Red Filter", "", None),
    ("Green Filter", "mono grain curve",
     "A green filter over the lens: darker skin, lighter foliage, and natural skies."),
    ("Selenium", "mono split grain",
     "Cool purple-brown blacks from selenium toning, with clean neutral whites."),
    ("Warmtone Paper", "mono split warm grain",
     "Black and white printed on warm-tone paper, with creamy highlights and brown blacks."),
    ("Hard Silver", "mono sharp curve grain",
     "High-contrast black and white with hard edges and bright paper whites."),
    ("Soft Focus", "soft glow skin warm",
     "A classic soft-focus glow that smooths skin and blooms the highlights."),
    ("Porcelain", "soft skin bright fade cool",
     "Pale, even skin and cool clean tones for a flawless studio portrait."),
    ("Golden Skin", "warm skin soft glow",
     "Warm, glowing skin tones with soft contrast and honeyed highlights."),
    ("Editorial Matte", "fade skin soft",
     "A magazine matte: flat blacks, muted color, and refined skin."),
    ("Detail Pop", "sharp skin",
     "Crisp local contrast that brings out eyes, hair, and texture without harsh color."),
    ("Portrait Diffusion", "", None),
    ("Uncoated Glass", "glow lens fade soft",
     "Old uncoated optics: veiling flare, lower contrast, and halos around bright lights."),
    ("Anamorphic Blue", "", None),
    ("Mist Bloom", "glow soft fade",
     "A diffusion filter that wraps highlights in mist and softens the whole frame."),
    ("Pinhole", "mono lens vig grain soft",
     "A lensless camera: soft edges, heavy falloff, and long-exposure stillness."),
    ("Faded Glass", "lens fade glow soft",
     "Worn vintage lens character with low contrast, glow, and soft corners."),
    ("Night Glass", "lens glow cool dark streak",
     "Fast lens wide open at night: glowing lights, soft edges, and cool shadows."),
    ("Sun Veil", "glow warm lens bright",
     "A warm veiling flare across the frame, as if shot into a low sun."),
    ("Color Split", "lens split glow",
     "Strong color fringing at the edges, where red and blue part ways."),
    ("Heirloom Glass", "lens soft glow warm vig",
     "An inherited portrait lens: swirling softness, warm glow, and heavy corners."),
    ("Long Prime", "lens soft vig glow",
     "The compressed, creamy falloff of a long telephoto prime."),
    ("Wide Scope", "lens vig streak glow",
     "Wide-screen glass with stretched flares, soft edges, and gentle barrel bend."),
    ("Beauty Light", "soft glow skin bright",
     "Luminous skin and soft highlight bloom for beauty close-ups."),
    ("Silk Bloom", "glow soft warm",
     "A silky glow around highlights with smooth skin and warm tones."),
    ("Night Bloom", "glow cool dark",
     "Lights blooming into the night with deep blue shadows."),
    ("Gilded", "warm glow split soft",
     "Gold leaf highlights and rich warm shadows for luxurious scenes."),
    ("Opal", "glow soft fade split",
     "Iridescent pastel highlights with a milky, shimmering glow."),
    ("Cross Screen", "streak glow",
     "Four-point star flares on every bright light, like a cross-screen filter."),
    ("Star Filter", "streak glow sharp",
     "Six-point stars on highlights for sparkle and glamour."),
    ("Scope Flare", "streak glow cool lens",
     "Long horizontal blue flares streaking across bright lights."),
    ("Miniature", "focus sharp bright",
     "A narrow band of focus with blurred top and bottom, turning scenes into models."),
    ("Graphic Noir", "", None),
    ("Seventies Album", "warm fade grain split soft",
     "Warm oranges, faded browns, and soft yellow highlights from a seventies record sleeve."),
    ("Eighties Chrome", "sharp glow cross split",
     "Bright magenta and cyan with chrome highlights and glossy contrast."),
    ("Home Movie", "warm fade grain age vig",
     "Eight-millimetre family film: warm fade, gate weave, and grain."),
    ("Tape Era", "fade retro grain",
     "Washed-out videotape color with soft edges and bleeding reds."),
    ("Sun Faded", "fade bright warm soft",
     "A photograph left in the window: bleached blues, faded color, and pale shadows."),
    ("Sepia Cabinet", "mono warm split grain vig",
     "A sepia cabinet card: brown tones, soft edges, and old paper warmth."),
    ("Cyanotype", "mono cool split",
     "Prussian blue prints from the sun-printing process, with white highlights."),
    ("Silent Era", "mono age grain vig",
     "Silent film black and white with flicker, weave, and a soft vignette."),
    ("Projector Warm", "warm fade age grain soft",
     "The warm bulb of an old projector over a slightly faded print."),
    ("Second Run", "fade age grain split",
     "A worn repertory print with scratches, faded color, and jumpy frames."),
    ("Golden", "warm",
     "A simple warm golden cast over the whole picture."),
    ("Arctic", "cool",
     "A simple icy blue cast with cool highlights."),
    ("Sunset", "warm split",
     "Orange and pink warmth like the sky at sundown."),
    ("Chrome", "sharp",
     "Saturated, glossy color with bright crisp contrast."),
    ("Noir", "mono dark",
     "Classic black and white with deep shadows and strong contrast."),
    ("Mono", "", None),
    ("Shoebox", "fade warm soft",
     "Faded prints from a shoebox: warm, soft, and a little yellowed."),
    ("Saturday Chaos", "", None),
    ("Cheap Cartoon Dub", "toon retro",
     "Wobbly cel colors, smeared edges, and the flat gloss of a bargain television dub."),
    ("Marker Rampage", "toon",
     "Thick marker outlines and loud felt-tip color bleeding past the lines."),
    ("Plastic Nightmare", "toon thermal",
     "Shiny toy plastic skin and candy colors pushed until they feel wrong."),
    ("Molten Gold", "thermal warm glow",
     "Everything turned to liquid gold, glowing hot in the highlights."),
    ("Ash World", "mono dark grain",
     "Grey ash falling over a scorched, colorless world with ember highlights."),
    ("Dragon Furnace", "thermal warm glow",
     "Searing reds and oranges as if the scene were lit from a furnace mouth."),
    ("Radioactive Breakfast", "thermal toon",
     "Glowing greens and toxic yellows on an ordinary morning."),
    ("Thermal Party", "", None),
    ("Arcade Cabinet", "", None),
    ("Handheld Panic", "pixel",
     "A tiny green handheld screen with four shades and chunky pixels."),
    ("Forbidden Cartridge", "pixel glitch",
     "A bootleg game cartridge: broken palettes, dither, and glitching colors."),
    ("Final Stage", "pixel dark glow",
     "The last level: dark palette, glowing sprites, and heavy scan lines."),
    ("Victory Screen", "pixel bright glow",
     "Bright celebratory pixels and flashing palette colors."),
    ("Neon Dungeon", "pixel cool glow",
     "Dim stone corridors with neon pixel lights in violet and cyan."),
    ("Demoscene Chrome", "", None),
    ("Plasma Aquarium", "thermal cool glow",
     "Liquid plasma in aqua blues and greens, rippling like a fish tank."),
    ("Fractal Cathedral", "thermal glitch",
     "Stained-glass fractal colors repeating into an endless cathedral."),
    ("Vector Overdrive", "pixel glow toon",
     "Glowing wireframe lines and scan lines on a black vector screen."),
    ("Laser Sunset", "thermal warm glow grad",
     "Laser pinks and oranges stretched over a synthetic horizon."),
    ("Hyperspace Mall", "thermal pixel glitch",
     "Pastel mall color, glossy floors, and a dreamlike palette shift."),
    ("Photocopier Riot", "", None),
    ("Newsprint Explosion", "mono toon grain",
     "Coarse newsprint dots and smudged ink like a front page gone wild."),
    ("Cardboard Cosmos", "toon warm grain",
     "Brown cardboard textures and marker stars for a homemade universe."),
    ("Clay Disaster", "toon soft",
     "Soft clay colors and lumpy plastic shading like stop-motion gone wrong."),
    ("Toxic Candy", "thermal glitch",
     "Sugary neon colors that glow like something you should not eat."),
    ("Alien Weather", "thermal cool grad",
     "Strange skies in violet and green over a landscape that is not ours."),
    ("Underwater Disco", "thermal glow cool",
     "Rippling pinks and aquas under a mirror ball at the bottom of the sea."),
    ("Midnight Convenience Store", "cool glow glitch",
     "Humming fluorescent greens, cold blue aisles, and a faint sense of dread."),
    ("Open City", "wheels curve grain split",
     "A clean urban look with cool steel shadows and neutral daylight."),
    ("Night Drive", "cool glow dark vig",
     "Dashboard glow and passing streetlights through a cold windshield."),
    ("Wet Concrete", "cool fade grain",
     "Rain-dark pavements, grey-green shadows, and soft reflected light."),
    ("Hard Light", "sharp curve dark",
     "Direct midday sun with hard shadows and bright, clean highlights."),
    ("Bureau Concrete", "mono curve grain",
     "Flat grey municipal tones and drab institutional light."),
    ("Astral Field", "cool glow grad",
     "A star-filled night with deep violet sky and soft luminous fields."),
    ("Infrared Pause", "mono glow thermal",
     "White foliage and dark skies as if shot on infrared film."),
    ("Daylight Office", "bright",
     "Clean, even daylight with neutral whites and gentle contrast."),
    ("Night Blue", "cool dark",
     "Deep blue night with soft, low highlights and quiet color."),
    ("Rain Neon", "cool glow split",
     "Neon reflections smeared across wet streets at night."),
    ("Beach Gold", "warm bright glow soft",
     "Golden sand, bright turquoise water, and warm skin."),
    ("Occupied Concrete", "cool bleach sharp grain",
     "Cold desaturated urban tones with a hard, occupied edge."),
    ("Security Camera From Hell", "", None),
    ("Pocket Flash", "bright sharp grain",
     "Direct on-camera flash: bright faces, dark backgrounds, and punchy color."),
    ("Weekend Compact", "warm grain fade split",
     "A point-and-shoot film camera on holiday: warm, grainy, and a little soft."),
    ("Instant Cream", "fade warm soft",
     "Creamy instant-film highlights and soft muted color."),
    ("Instant Afterglow", "fade glow split",
     "An instant print still developing, with dreamy pastels and glowing whites."),
    ("Half Frame Diary", "grain warm fade vig soft",
     "Half-frame snapshots: grainy, warm, and casually exposed."),
    ("Home Movie Amber", "warm age grain fade split",
     "Amber-tinted family footage with projector flicker and soft edges."),
    ("Daylight Negative", "grain curve bright",
     "Modern daylight negative film with natural color and fine grain."),
    ("Summer Reversal", "grain sharp bright",
     "Bright summer slide film with deep blue skies and saturated color."),
    ("Cloudlight 400", "grain fade cool split",
     "An overcast stock: soft, cool tones and gentle grain."),
    ("Cinema Tungsten", "cool grain glow",
     "Cinema tungsten stock with blue shadows and halation around lights."),
    ("Silver Contact", "mono grain curve",
     "A contact sheet of black and white negatives with crisp tonality."),
    ("Warm Fiber Print", "mono warm split grain",
     "A fiber-based darkroom print with warm blacks and deep tonal range."),
    ("Amber Single Coat", "lens warm glow soft",
     "A single-coated vintage lens with amber flare and low contrast."),
    ("Velvet Portrait Lens", "lens soft skin glow",
     "A portrait lens with velvety softness and glowing skin."),
    ("Pancake Thirty Five", "lens sharp vig",
     "A slim wide prime with crisp centre, dark corners, and a touch of barrel."),
    ("Soft Corner Fifty", "lens soft vig",
     "A classic fifty with sharp center and soft, glowing corners."),
    ("Brass Focus", "lens warm soft glow",
     "An old brass lens with warm glow, swirl, and soft edges."),
    ("Starlight Six", "lens streak glow",
     "Six-point starbursts around lights from a narrow aperture."),
    ("After Hours 1984", "retro cool glow",
     "Late-night eighties video with neon glow and soft tape color."),
    ("Studio Tube", "retro glow",
     "Tube camera studio video with bright halos and soft color."),
    ("Night Broadcast", "retro cool dark",
     "Late-night broadcast signal with noise, scan lines, and cold blues."),
    ("Sunset Signal", "retro warm glow",
     "A warm sunset seen through analog broadcast television."),
    ("Video Club", "retro fade split",
     "Rental tape color: worn, saturated, and slightly smeared."),
    ("Home Computer Color", "", None),
]

# Which tags draw each parameter. A parameter whose STRICT flag is set goes only to looks with
# one of its tags; others fall back to the least loaded looks.
PARAM_TAGS = {
    "Exposure": "bright dark",
    "Temperature": "warm cool",
    "Tint": "tint warm cool",
    "Saturation": "",
    "Vibrance": "sharp bright skin",
    "Contrast": "",
    "Pivot": "curve dark",
    "Fade": "fade",
    "Shadows": "curve fade dark",
    "Highlights": "curve bright glow",
    "Shoulder": "curve",
    "Shoulder Start": "curve",
    "Shadow Strength": "wheels",
    "Shadow Hue": "wheels",
    "Shadow Luma": "wheels",
    "Highlight Strength": "wheels",
    "Highlight Hue": "wheels",
    "Highlight Luma": "wheels",
    "Midtone Strength": "wheels",
    "Midtone Hue": "wheels",
    "Skin Protect": "skin wheels",
    "Hue Shift": "glitch thermal toon",
    "Split Highlight": "split",
    "Split Highlight Hue": "split",
    "Split Shadow": "split",
    "Split Shadow Hue": "split",
    "Split Balance": "split",
    "Gradient Top": "grad",
    "Gradient Top Hue": "grad",
    "Gradient Bottom": "grad",
    "Gradient Bottom Hue": "grad",
    "Gradient Softness": "grad",
    "Gradient Center": "grad",
    "Monochrome": "mono",
    "Red Weight": "mono",
    "Green Weight": "mono",
    "Blue Weight": "mono",
    "Cross Process": "cross",
    "Bleach Bypass": "bleach",
    "Aberration Red": "lens retro glitch",
    "Aberration Blue": "lens retro glitch",
    "Diffusion": "glow soft",
    "Diffusion Size": "glow soft",
    "Diffusion Threshold": "glow soft",
    "Clarity": "sharp",
    "Halation Amount": "glow grain",
    "Halation Size": "glow",
    "Halation Threshold": "glow",
    "Vignette Amount": "vig lens",
    "Vignette Size": "vig lens",
    "Vignette Softness": "vig lens",
    "Vignette Roundness": "lens",
    "Grain Amount": "grain age",
    "Print Grain": "grain age",
    "Grain Size": "grain",
    "Grain Shadows": "grain",
    "Grain Highlights": "grain",
    "Grain Chroma": "grain",
    "Flicker": "age",
    "Gate Weave": "age",
    "Dust": "age",
    "Scratches": "age",
    "Age Seed": "age",
    "Pixel Size": "pixel",
    "Posterize": "pixel toon thermal glitch",
    "Dither": "pixel glitch",
    "Halftone": "toon",
    "Ink": "toon",
    "Scan Lines": "pixel retro",
    "Solarize": "glitch thermal",
    "Thermal": "thermal",
    "Palette Hue": "thermal",
    "Palette Spread": "thermal",
    "Plastic": "toon glitch",
    "Soften": "soft skin",
    "Soften Radius": "soft skin",
    "Soften Detail": "soft skin",
    "Soften Skin": "soft skin",
    "Soften Falloff": "soft lens",
    "Squeeze": "lens",
    "Distortion": "lens",
    "Bloom": "glow",
    "Bloom Size": "glow",
    "Bloom Threshold": "glow",
    "Bloom Tint": "glow",
    "Bloom Color": "glow",
    "Streak Amount": "streak",
    "Streak Length": "streak",
    "Streak Angle": "streak",
    "Streak Threshold": "streak",
    "Streak Tint": "streak",
    "Streak Arms": "streak",
    "Focus Amount": "focus",
    "Focus Position": "focus",
    "Focus Width": "focus",
    "Print Contrast": "",
    "Color Density": "",
    "Print Tone": "",
    "Isolate Hue": "isolate",
    "Isolate Range": "isolate",
}
STRICT = {
    "Monochrome", "Red Weight", "Green Weight", "Blue Weight", "Cross Process", "Bleach Bypass",
    "Pixel Size", "Posterize", "Dither", "Halftone", "Ink", "Scan Lines", "Solarize", "Thermal",
    "Palette Hue", "Palette Spread", "Plastic", "Hue Shift", "Flicker", "Gate Weave", "Dust",
    "Scratches", "Age Seed", "Streak Amount", "Streak Length", "Streak Angle",
    "Streak Threshold", "Streak Tint", "Streak Arms", "Focus Amount", "Focus Position",
    "Focus Width", "Squeeze", "Distortion", "Vignette Roundness", "Gradient Top",
    "Gradient Top Hue", "Gradient Bottom", "Gradient Bottom Hue", "Gradient Softness",
    "Gradient Center", "Isolate Hue", "Isolate Range", "Split Balance", "Split Shadow", "Split Shadow Hue", "Split Highlight",
    "Split Highlight Hue", "Soften", "Soften Radius", "Soften Detail", "Soften Skin",
    "Soften Falloff", "Midtone Strength", "Midtone Hue", "Highlight Luma", "Aberration Red",
    "Aberration Blue", "Halation Size", "Bloom Color", "Bloom Tint",
}
# A parameter that only makes sense beside another goes only to looks that set that one.
PARENT = {
    "Print Grain": "Grain Amount", "Grain Size": "Grain Amount",
    "Grain Shadows": "Grain Amount", "Grain Highlights": "Grain Amount",
    "Grain Chroma": "Grain Amount", "Vignette Size": "Vignette Amount",
    "Vignette Softness": "Vignette Amount", "Vignette Roundness": "Vignette Amount",
    "Shoulder Start": "Shoulder", "Halation Threshold": "Halation Amount",
    "Halation Size": "Halation Amount", "Bloom Size": "Bloom", "Bloom Threshold": "Bloom",
    "Bloom Tint": "Bloom", "Bloom Color": "Bloom", "Diffusion Size": "Diffusion",
    "Diffusion Threshold": "Diffusion", "Soften Radius": "Soften", "Soften Detail": "Soften",
    "Soften Skin": "Soften", "Soften Falloff": "Soften", "Red Weight": "Monochrome",
    "Green Weight": "Monochrome", "Blue Weight": "Monochrome", "Palette Hue": "Thermal",
    "Palette Spread": "Thermal", "Gradient Top Hue": "Gradient Top",
    "Gradient Bottom": "Gradient Top", "Gradient Bottom Hue": "Gradient Bottom",
    "Gradient Softness": "Gradient Top", "Gradient Center": "Gradient Top",
    "Streak Length": "Streak Amount", "Streak Threshold": "Streak Amount",
    "Streak Tint": "Streak Amount", "Streak Arms": "Streak Amount",
    "Streak Angle": "Streak Amount", "Split Shadow Hue": "Split Shadow",
    "Split Highlight Hue": "Split Highlight", "Split Balance": "Split Highlight",
    "Shadow Hue": "Shadow Strength", "Shadow Luma": "Shadow Strength",
    "Highlight Hue": "Highlight Strength", "Highlight Luma": "Highlight Strength",
    "Midtone Hue": "Midtone Strength", "Focus Position": "Focus Amount",
    "Focus Width": "Focus Amount", "Scratches": "Dust", "Age Seed": "Dust",
    "Dither": "Posterize", "Pixel Size": "Posterize", "Halftone": "Posterize",
    "Scan Lines": "Posterize",
}
# Colour controls that mean nothing once a look has turned the picture grey.
NOT_WITH_MONO = {"Saturation", "Vibrance", "Hue Shift", "Skin Protect", "Tint"}

MAX_OVERRIDES = 29  # the largest look (30 values) stays the only one that large
MIN_OVERRIDES = 3  # the smallest look (2 values) stays the only one that small


def read_look_params(path):
    pattern = re.compile(
        r'\{u"([^"]+)",\s*(-?\d+),\s*(-?\d+),\s*(-?[\d.]+),\s*(-?[\d.]+),\s*(-?[\d.]+),\s*'
        r'([\d.]+),\s*(true|false),\s*(true|false),\s*(true|false),\s*(true|false)\}')
    params = {}
    with open(path, encoding="utf-8") as source:
        for match in pattern.finditer(source.read()):
            params[match.group(1)] = {
                "default": float(match.group(4)),
                "min": float(match.group(5)),
                "max": float(match.group(6)),
                "switch": match.group(10) == "true",
            }
    if len(params) != 121:
        raise SystemExit(f"expected 121 Look parameters in {path}, found {len(params)}")
    return params


def category_of(index):
    for first, last, name in CATEGORY_BLOCKS:
        if first <= index <= last:
            return name
    raise SystemExit(f"no category for index {index}")


def stable_rng(*parts):
    return random.Random(zlib.crc32("|".join(str(p) for p in parts).encode("utf-8")))


def pick_value(name, tags, rng, params):
    """A whole-number value in a sensible part of the parameter's range, never its default."""
    spec = params[name]
    warm, cool = "warm" in tags, "cool" in tags

    def span(lo, hi):
        return rng.randint(lo, hi)

    def signed(lo, hi):
        return span(lo, hi) * rng.choice((-1, 1))

    def hue(lo, hi):
        return span(lo, hi) % 360

    if name == "Exposure":
        if "dark" in tags:
            return round(rng.uniform(-1.2, -0.25), 2)
        if "bright" in tags:
            return round(rng.uniform(0.15, 0.6), 2)
        return round(rng.uniform(-0.4, 0.4), 2) or 0.1
    table = {
        "Temperature": lambda: span(8, 40) if warm else (-span(8, 40) if cool else signed(3, 14)),
        "Tint": lambda: signed(2, 14),
        "Saturation": lambda: (span(125, 170) if {"toon", "thermal", "pixel", "glitch"} & tags
                               else span(70, 94) if {"fade", "bleach"} & tags
                               else span(86, 118)),
        "Vibrance": lambda: -span(6, 20) if "fade" in tags else span(6, 34),
        "Contrast": lambda: (span(16, 50) if {"toon", "thermal", "pixel", "glitch"} & tags
                             else -span(2, 10) if {"fade", "soft"} & tags else span(3, 16)),
        "Pivot": lambda: span(30, 56),
        "Fade": lambda: span(4, 30),
        "Shadows": lambda: span(4, 20) if "fade" in tags else -span(4, 34),
        "Highlights": lambda: -span(4, 34),
        "Shoulder Start": lambda: span(34, 58),
        "Shoulder": lambda: span(30, 75),
        "Shadow Hue": lambda: hue(190, 235) if cool else hue(15, 50) if warm else hue(0, 359),
        "Shadow Strength": lambda: span(6, 30),
        "Shadow Luma": lambda: signed(2, 12),
        "Midtone Hue": lambda: hue(0, 359),
        "Midtone Strength": lambda: span(4, 16),
        "Highlight Hue": lambda: hue(195, 225) if cool else hue(20, 58) if warm else hue(0, 359),
        "Highlight Strength": lambda: span(6, 24),
        "Highlight Luma": lambda: signed(2, 10),
        "Skin Protect": lambda: span(30, 70),
        "Hue Shift": lambda: signed(8, 60),
        "Split Shadow Hue": lambda: hue(180, 235) if not warm else hue(15, 40),
        "Split Shadow": lambda: span(8, 35),
        "Split Highlight Hue": lambda: hue(25, 60) if not cool else hue(180, 215),
        "Split Highlight": lambda: span(8, 35),
        "Split Balance": lambda: signed(5, 30),
        "Gradient Top Hue": lambda: hue(200, 300),
        "Gradient Top": lambda: span(15, 40),
        "Gradient Bottom Hue": lambda: hue(100, 200),
        "Gradient Bottom": lambda: span(15, 35),
        "Gradient Center": lambda: signed(5, 30),
        "Gradient Softness": lambda: span(30, 80),
        "Monochrome": lambda: 100,
        "Red Weight": lambda: span(20, 110),
        "Green Weight": lambda: span(20, 110),
        "Blue Weight": lambda: span(0, 60),
        "Cross Process": lambda: span(10, 45),
        "Bleach Bypass": lambda: span(15, 60),
        "Aberration Red": lambda: signed(2, 10),
        "Aberration Blue": lambda: signed(2, 10),
        "Diffusion": lambda: span(8, 35),
        "Diffusion Size": lambda: span(30, 85),
        "Diffusion Threshold": lambda: span(45, 80),
        "Clarity": lambda: -span(6, 20) if "soft" in tags else span(6, 30),
        "Halation Amount": lambda: span(6, 40),
        "Halation Size": lambda: span(30, 80),
        "Halation Threshold": lambda: span(55, 85),
        "Vignette Amount": lambda: -span(8, 45),
        "Vignette Size": lambda: span(45, 80),
        "Vignette Softness": lambda: span(40, 85),
        "Vignette Roundness": lambda: signed(10, 40),
        "Grain Amount": lambda: span(6, 40),
        "Grain Size": lambda: span(20, 80),
        "Grain Shadows": lambda: span(30, 80),
        "Grain Highlights": lambda: span(15, 55),
        "Grain Chroma": lambda: span(0, 40),
        "Flicker": lambda: span(4, 25),
        "Gate Weave": lambda: span(4, 25),
        "Dust": lambda: span(5, 35),
        "Scratches": lambda: span(5, 25),
        "Age Seed": lambda: span(1, 999),
        "Pixel Size": lambda: span(2, 16),
        "Posterize": lambda: span(20, 90),
        "Dither": lambda: span(8, 40),
        "Halftone": lambda: span(15, 60),
        "Ink": lambda: span(30, 90),
        "Scan Lines": lambda: span(10, 80),
        "Solarize": lambda: span(10, 60),
        "Thermal": lambda: span(30, 100),
        "Palette Hue": lambda: hue(1, 359) or 1,
        "Palette Spread": lambda: span(60, 100),
        "Plastic": lambda: span(20, 80),
        "Soften": lambda: span(15, 60),
        "Soften Radius": lambda: span(30, 70),
        "Soften Detail": lambda: span(30, 80),
        "Soften Skin": lambda: span(50, 95),
        "Soften Falloff": lambda: span(20, 90),
        "Squeeze": lambda: span(10, 30),
        "Distortion": lambda: signed(4, 20),
        "Bloom": lambda: span(6, 40),
        "Bloom Size": lambda: span(30, 80),
        "Bloom Threshold": lambda: span(40, 85),
        "Bloom Tint": lambda: hue(20, 50) if warm else hue(190, 230) if cool else hue(0, 359),
        "Bloom Color": lambda: span(10, 60),
        "Streak Amount": lambda: span(15, 45),
        "Streak Length": lambda: span(40, 85),
        "Streak Angle": lambda: signed(5, 30),
        "Streak Threshold": lambda: span(55, 80),
        "Streak Tint": lambda: hue(190, 230) if cool else hue(20, 50) if warm else hue(0, 359),
        "Streak Arms": lambda: span(2, 4),
        "Focus Amount": lambda: span(20, 60),
        "Focus Position": lambda: span(30, 70),
        "Focus Width": lambda: span(15, 50),
        "Print Grain": lambda: 100,
        "Print Contrast": lambda: -span(4, 15) if {"soft", "fade"} & tags else span(4, 40),
        "Color Density": lambda: signed(4, 30),
        "Print Tone": lambda: (span(3, 20) if warm else -span(3, 20) if cool
                               else signed(2, 16)),
    }
    for _ in range(100):
        value = table[name]()
        if value != spec["default"] and spec["min"] <= value <= spec["max"]:
            return value
    raise SystemExit(f"no value found for {name}")


def assign(params):
    if len(LOOKS) != 171:
        raise SystemExit(f"expected 171 looks, have {len(LOOKS)}")
    sets = [set() for _ in LOOKS]
    free = []
    for index, (name, tags, description) in enumerate(LOOKS):
        if index in FIXED:
            if description is not None:
                raise SystemExit(f"{name}: written out in full, so no description here")
            sets[index] = {pname for pname, _ in FIXED[index][1]}
        else:
            if description is None:
                raise SystemExit(f"{name}: no description")
            free.append(index)
    tag_sets = [set(tags.split()) for _, tags, _ in LOOKS]
    # Parents before the parameters that follow them; rarest first among the rest, so the
    # choosy parameters find room before the common ones fill the looks.
    order = []

    def depth(pname):
        return 0 if pname not in PARENT else 1 + depth(PARENT[pname])

    counts = dict(PARAM_COUNTS)
    order = sorted(counts, key=lambda p: (depth(p), counts[p], p))
    for pname in order:
        have = sum(1 for s in sets if pname in s)
        need = counts[pname] - have
        if need < 0:
            raise SystemExit(f"{pname}: the written-out looks already exceed its count")
        want = set(PARAM_TAGS[pname].split())
        candidates = []
        for index in free:
            if pname in sets[index] or len(sets[index]) >= MAX_OVERRIDES:
                continue
            if pname in PARENT and PARENT[pname] not in sets[index]:
                continue
            if "mono" in tag_sets[index] and pname in NOT_WITH_MONO:
                continue
            affinity = len(want & tag_sets[index])
            if pname in STRICT and affinity == 0:
                continue
            tie = zlib.crc32(f"{pname}|{LOOKS[index][0]}".encode("utf-8"))
            candidates.append((-affinity, len(sets[index]), tie, index))
        candidates.sort()
        if len(candidates) < need:
            raise SystemExit(f"{pname}: needs {need} more looks, only {len(candidates)} fit")
        for _, _, _, index in candidates[:need]:
            sets[index].add(pname)
    for index in free:
        if not MIN_OVERRIDES <= len(sets[index]) <= MAX_OVERRIDES:
            raise SystemExit(f"{LOOKS[index][0]}: {len(sets[index])} values")
    return sets, tag_sets


def build(params):
    sets, tag_sets = assign(params)
    order_of = {pname: position for position, (pname, _) in enumerate(PARAM_COUNTS)}
    # Stored order for made looks: the panel's order, so a look reads top to bottom.
    panel_order = {pname: position for position, pname in enumerate(params)}
    looks = []
    for index, (name, tags, description) in enumerate(LOOKS):
        if index in FIXED:
            description, overrides = FIXED[index]
            looks.append((name, category_of(index), description, list(overrides)))
            continue
        rng = stable_rng(name)
        overrides = []
        for pname in sorted(sets[index], key=lambda p: (panel_order[p], order_of[p])):
            overrides.append((pname, pick_value(pname, tag_sets[index], rng, params)))
        looks.append((name, category_of(index), description, overrides))
    pin_exposure_extremes(looks, tag_sets)
    return looks


def pin_exposure_extremes(looks, tag_sets):
    """The darkest and brightest made looks take the ends of the Exposure range."""
    def set_exposure(tag, value):
        for index, look in enumerate(looks):
            if index in FIXED or tag not in tag_sets[index]:
                continue
            for position, (pname, _) in enumerate(look[3]):
                if pname == "Exposure":
                    look[3][position] = ("Exposure", value)
                    return
        raise SystemExit(f"no {tag} look sets Exposure")

    set_exposure("dark", -1.8)
    set_exposure("bright", 0.75)


def check(looks, params):
    names, slugs, value_sets = set(), set(), set()
    for name, category, description, overrides in looks:
        if not re.fullmatch(r"[A-Za-z0-9]+( [A-Za-z0-9]+)*", name) or not 4 <= len(name) <= 26:
            raise SystemExit(f"bad name {name!r}")
        slug = name.replace(" ", "_").lower()
        if name in names or slug in slugs:
            raise SystemExit(f"repeated name {name}")
        names.add(name)
        slugs.add(slug)
        if not 35 <= len(description) <= 203:
            raise SystemExit(f"{name}: description of {len(description)} characters")
        if not 2 <= len(overrides) <= 30:
            raise SystemExit(f"{name}: {len(overrides)} values")
        seen = set()
        for pname, value in overrides:
            spec = params.get(pname)
            if spec is None or pname in seen or spec["switch"] or pname == "Intensity":
                raise SystemExit(f"{name}: bad parameter {pname}")
            seen.add(pname)
            if not spec["min"] <= value <= spec["max"] or value == spec["default"]:
                raise SystemExit(f"{name}: {pname} {value}")
            if pname == "Exposure":
                if round(value, 2) != value or not -1.8 <= value <= 0.75:
                    raise SystemExit(f"{name}: Exposure {value}")
            elif value != int(value):
                raise SystemExit(f"{name}: {pname} {value} is not whole")
            if pname == "Print Grain" and value != 100:
                raise SystemExit(f"{name}: Print Grain {value}")
        key = frozenset(overrides)
        if key in value_sets:
            raise SystemExit(f"{name}: same values as another look")
        value_sets.add(key)
    counts = {}
    for look in looks:
        for pname, _ in look[3]:
            counts[pname] = counts.get(pname, 0) + 1
    if counts != dict(PARAM_COUNTS) or sum(counts.values()) != 2755:
        raise SystemExit("parameter counts differ from the catalogue's")


def number(value):
    if value == int(value):
        return str(int(value))
    return f"{value:.2f}".rstrip("0")


def write(looks, out_path):
    lines = [
        "// Generated by scripts/generate_look_presets.py; do not edit by hand. Regenerate with:",
        "//   python3 scripts/generate_look_presets.py catalog/effects/look_params.cpp"
        " catalog/looks/look_presets.inc",
        "// Included by catalog/looks/look_presets.cpp inside namespace rhv::project::(anonymous).",
        "// clang-format off",
        "",
    ]
    for index, (_, _, _, overrides) in enumerate(looks):
        pairs = ", ".join(f'{{u"{p}", {number(v)}}}' for p, v in overrides)
        lines.append(f"constexpr LookOverrideRow kLook{index}[] = {{{pairs}}};")
    lines.append("")
    lines.append("constexpr LookPresetRow kLookPresetRows[] = {")
    for index, (name, category, description, _) in enumerate(looks):
        lines.append(f'    {{u"{name}", u"{category}",')
        lines.append(f'     u"{description}",')
        lines.append(f"     kLook{index}}},")
    lines.append("};")
    lines.append("// clang-format on")
    with open(out_path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main(argv):
    if len(argv) != 3:
        raise SystemExit("usage: generate_look_presets.py <look_params.cpp> <look_presets.inc>")
    params = read_look_params(argv[1])
    looks = build(params)
    check(looks, params)
    write(looks, argv[2])


if __name__ == "__main__":
    main(sys.argv)
