#include <gtest/gtest.h>
#include <pulse/def.h>

#include "audio/devices/audio_device_info.h"
#include "audio/devices/audio_errors.h"
#include "audio/devices/speaker_layout.h"

namespace crl::audio {
namespace {

TEST(SpeakerLayoutTest, ChannelMaskOfEveryCount) {
  struct Case {
    int32_t channels;
    uint32_t mask;
  };
  const Case cases[] = {{0, 0},    {1, 0x4},   {2, 0x3},   {3, 0xB}, {4, 0x33}, {5, 0x37},
                        {6, 0x3F}, {7, 0x70F}, {8, 0x63F}, {9, 0},   {-1, 0},   {32, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultChannelMask(c.channels), c.mask) << c.channels << " channels";
  }
  const SpeakerLayout seven = DefaultSpeakerLayout(7);
  EXPECT_EQ(seven.positions[4], SpeakerPosition::BackCenter);
  EXPECT_EQ(DefaultSpeakerLayout(9).positions[0], SpeakerPosition::None);
}

AudioDeviceInfo Device(const char* id, const std::u16string& name, bool isDefault) {
  AudioDeviceInfo info;
  info.id = id;
  info.name = name;
  info.isDefault = isDefault;
  return info;
}

TEST(SortAudioDevicesTest, DefaultFirstThenByNameKeepingEqualNamesInOrder) {
  struct Case {
    const char* what;
    std::vector<AudioDeviceInfo> devices;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {"default first",
       {Device("a", u"Speakers", true), Device("b", u"Headphones", false)},
       {"a", "b"}},
      {"no default",
       {Device("a", u"Speakers", false), Device("b", u"Headphones", false)},
       {"b", "a"}},
      {"equal names keep order",
       {Device("x", u"USB", false), Device("y", u"USB", false), Device("z", u"Dock", true)},
       {"z", "x", "y"}},
      // Code-unit order puts U+1F50A (a surrogate pair from 0xD83D) before U+FF21, where
      // code-point order would not.
      {"code units",
       {Device("f", u"\uFF21", false), Device("s", u"\U0001F50A", false)},
       {"s", "f"}},
  };
  for (Case c : cases) {
    SortAudioDevices(c.devices);
    std::vector<std::string> ids;
    for (const AudioDeviceInfo& d : c.devices)
      ids.push_back(d.id);
    EXPECT_EQ(ids, c.ids) << c.what;
  }
}

TEST(DescribeAudioErrorTest, KnownFailuresHaveTheirSentencesOthersNameTheOperation) {
  struct Case {
    int error;
    std::string message;
  };
  const Case cases[] = {
      {PA_ERR_KILLED, "The selected audio device was disconnected or disabled."},
      {PA_ERR_NOENTITY, "PulseAudio could not open the selected audio device."},
      {PA_ERR_CONNECTIONREFUSED, "The PulseAudio sound server is not running."},
      {PA_ERR_CONNECTIONTERMINATED, "The PulseAudio sound server is not running."},
      {PA_ERR_TIMEOUT, "PulseAudio output start failed (PulseAudio error 8: Timeout)."},
      {9999, "PulseAudio output start failed (PulseAudio error 9999: unknown error)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeAudioError("PulseAudio output start", c.error), c.message) << c.error;
  }
  const std::string long_name(300, 'x');
  EXPECT_EQ(DescribeAudioError(long_name, PA_ERR_TIMEOUT).size(), 127u);
}

}  // namespace
}  // namespace crl::audio
