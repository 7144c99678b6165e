#include "export/side_files/loudness_report.h"

#include <cstdio>
#include <fstream>

#include "export/side_files/xmp_packet.h"
#include "platform/files/atomic_publish.h"
#include "platform/text/text_conversion.h"

namespace rhv::exporting {

namespace {

std::string LoudnessFixed3(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

std::u16string LoudnessStandardName(std::int32_t standard) {
  if (standard == 1) return u"EBU R128";
  if (standard == 2) return u"ITU BS.1770-3";
  return u"ATSC A/85";
}

std::filesystem::path LoudnessReportPath(const std::filesystem::path& outputPath,
                                         const LoudnessSettings& settings) {
  const std::filesystem::path folder =
      settings.reportFolder.empty()
          ? outputPath.parent_path()
          : std::filesystem::path(crl::platform::NarrowText(settings.reportFolder));
  return folder / (outputPath.stem().string() + "_LoudnessLog.xml");
}

std::string LoudnessReportXml(const std::filesystem::path& outputPath,
                              const LoudnessSettings& settings, const LoudnessReport& report) {
  // The entities as in XMP, and control bytes (not allowed in XML 1.0) as U+FFFD.
  std::string name;
  for (char c : EscapeXmlText(crl::platform::WidenText(outputPath.filename().string()))) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 && byte != 9 && byte != 10 && byte != 13) {
      name += "\xEF\xBF\xBD";
    } else {
      name.push_back(c);
    }
  }
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += "<OrvLoudnessReport version=\"1\">\n";
  x += "  <OutputFile>" + name + "</OutputFile>\n";
  x += "  <Standard>" + crl::platform::NarrowText(LoudnessStandardName(settings.standard)) +
       "</Standard>\n";
  x += "  <TargetLufs>" + LoudnessFixed3(report.targetLufs) + "</TargetLufs>\n";
  x += "  <IntegratedLufs>" + LoudnessFixed3(report.integratedLufs) + "</IntegratedLufs>\n";
  x += "  <LoudnessRangeLu>" + LoudnessFixed3(report.loudnessRangeLu) + "</LoudnessRangeLu>\n";
  x += "  <MaximumTruePeakDbtp>" + LoudnessFixed3(report.maximumTruePeakDbtp) +
       "</MaximumTruePeakDbtp>\n";
  x += "  <SampleRate>" + std::to_string(report.sampleRate) + "</SampleRate>\n";
  x += "  <Channels>" + std::to_string(report.channels) + "</Channels>\n";
  x += "  <SampleFrames>" + std::to_string(report.sampleFrames) + "</SampleFrames>\n";
  x += "</OrvLoudnessReport>\n";
  return x;
}

bool WriteLoudnessReportXml(const std::filesystem::path& outputPath,
                            const LoudnessSettings& settings, const LoudnessReport& report,
                            std::string* error) {
  if (outputPath.empty() || !settings.enabled || !settings.writeReport) {
    if (error != nullptr) *error = "The loudness report request is invalid.";
    return false;
  }
  const std::string text = LoudnessReportXml(outputPath, settings, report);
  const bool written = crl::platform::WriteFileAtomically(
      LoudnessReportPath(outputPath, settings), [&](const std::filesystem::path& temporary) {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.flush();
        return file.good();
      });
  if (!written && error != nullptr) *error = "The loudness report could not be installed.";
  return written;
}

}  // namespace rhv::exporting
