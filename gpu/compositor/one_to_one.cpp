#include "gpu/compositor/one_to_one.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "gpu/compositor/color_math.h"
#include "gpu/software/half.h"
#include "gpu/software/pixel_rows.h"

namespace rhv::gfx {
namespace {

// Integers this small keep every step of the layer pass's placement exact in floats.
constexpr float kExactLimit = 1 << 20;

bool IsSmallInteger(float value) {
  return std::trunc(value) == value && std::abs(value) < kExactLimit;
}

// An 8-bit picture decoded through a table of every (alpha, value) byte pair: each entry is the
// premultiplied working-light channel DecodeSourceColor gives for that pair, rounded to a half
// float as the decode pass's surface keeps it, so the table gives those bits exactly, without
// the division, the curve, the product and the rounding per channel.
struct ByteDecodeTable {
  std::vector<float> channel = std::vector<float>(256 * 256);
  std::array<float, 256> alpha{};
  std::array<float, 256> opaqueSrgb{};
};

std::unique_ptr<ByteDecodeTable> MakeByteDecodeTable(bool premultiplied, std::uint32_t transfer) {
  auto table = std::make_unique<ByteDecodeTable>();
  for (std::uint32_t a = 0; a < 256; ++a) {
    for (std::uint32_t v = 0; v < 256; ++v) {
      // What the sampler reads of the bytes (a quotient, not a product with 1 / 255: the two
      // differ in the last bit for some bytes).
      const float value = static_cast<float>(v) / 255.0f;
      const Float4 raw{value, value, value, static_cast<float>(a) / 255.0f};
      const Float4 decoded = DecodeSourceColor(raw, premultiplied, false, transfer, 0);
      table->channel[a * 256 + v] = soft::HalfToFloat(soft::FloatToHalf(decoded.r));
      table->alpha[a] = soft::HalfToFloat(soft::FloatToHalf(decoded.a));
    }
  }
  for (std::uint32_t v = 0; v < 256; ++v)
    table->opaqueSrgb[v] = LinearToSrgb(table->channel[255 * 256 + v]);
  return table;
}

const ByteDecodeTable& ByteDecodeTableFor(bool premultiplied, std::uint32_t transfer) {
  struct Slot {
    std::once_flag once;
    std::unique_ptr<ByteDecodeTable> table;
  };
  static std::array<Slot, kTransferCodeCount * 2> slots;
  Slot& slot = slots[transfer * 2 + (premultiplied ? 1 : 0)];
  std::call_once(slot.once, [&] { slot.table = MakeByteDecodeTable(premultiplied, transfer); });
  return *slot.table;
}

void DecodeBytes(const std::uint8_t* bgra, std::uint32_t count, const ByteDecoding& table,
                 Float4* out) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = bgra + static_cast<std::size_t>(i) * 4;
    const float* row = table.channel + static_cast<std::size_t>(p[3]) * 256;
    out[i] = {row[p[2]], row[p[1]], row[p[0]], table.alpha[p[3]]};
  }
}

std::vector<std::uint16_t>& HalfRow() {
  thread_local std::vector<std::uint16_t> row;
  return row;
}

}  // namespace

bool ReadsOneToOne(const CompositeLayer& layer, const CompositeRequest& request,
                   const soft::TextureDesc& source, bool frameBlending) {
  const bool plainPicture = !layer.solid && !layer.adjustment && layer.effects.empty() &&
                            layer.slowShutterFrameCount <= 0 && !frameBlending &&
                            layer.fieldOrder == 0 && !layer.ignoreAlpha && !layer.tiling;
  // The layer pass reads plain filtered pictures a row at a time; borders and the cubic and
  // nearest kernels read each pixel on its own.
  const bool readByRow = !layer.border && (layer.sampling == 0 ||
                                           (layer.sampling == 1 && !request.highQualityResampling));
  return plainPicture && readByRow && layer.sourceWidth == request.width &&
         layer.sourceHeight == request.height &&
         source.width == static_cast<std::uint32_t>(layer.sourceWidth) &&
         source.height == static_cast<std::uint32_t>(layer.sourceHeight) &&
         layer.scale[0] == 1.0f && layer.scale[1] == 1.0f && layer.rotation == 0.0f &&
         layer.crop[0] == 0.0f && layer.crop[1] == 0.0f && layer.crop[2] == 0.0f &&
         layer.crop[3] == 0.0f && IsSmallInteger(layer.position[0]) &&
         IsSmallInteger(layer.position[1]) && IsSmallInteger(layer.anchor[0]) &&
         IsSmallInteger(layer.anchor[1]);
}

ByteDecoding ByteDecodingFor(soft::Format format, const SourceDecoding& decoding) {
  // Primaries past the known codes count as BT.709, as the decode does.
  const bool bt709 = decoding.primaries == 0 || decoding.primaries > 3;
  if (format != soft::Format::B8G8R8A8Unorm || !bt709 || decoding.transfer >= kTransferCodeCount)
    return {};
  const ByteDecodeTable& table = ByteDecodeTableFor(decoding.premultiplied, decoding.transfer);
  return {table.channel.data(), table.alpha.data(), table.opaqueSrgb.data()};
}

void DecodeSourceRow(const soft::ShaderResourceView& view, std::int32_t first, std::uint32_t count,
                     std::int32_t y, const SourceDecoding& decoding, Float4* out) {
  if (count == 0) return;
  const ByteDecoding bytes = ByteDecodingFor(view.format, decoding);
  if (bytes.channel != nullptr) {
    const std::byte* row =
        view.resource->RowPointer(view.mostDetailedMip, static_cast<std::uint32_t>(y)) +
        static_cast<std::size_t>(first) * 4;
    DecodeBytes(reinterpret_cast<const std::uint8_t*>(row), count, bytes, out);
  } else {
    soft::LoadTexelRow(view, first, first + static_cast<std::int32_t>(count), y, out);
    for (std::uint32_t i = 0; i < count; ++i) {
      out[i] = DecodeSourceColor(out[i], decoding.premultiplied, false, decoding.transfer,
                                 decoding.primaries);
    }
  }
  std::vector<std::uint16_t>& half = HalfRow();
  half.resize(static_cast<std::size_t>(count) * 4);
  soft::StoreRow(soft::Format::R16G16B16A16Float, out, count, half.data());
  soft::LoadRow(soft::Format::R16G16B16A16Float, half.data(), count, out);
}

}  // namespace rhv::gfx
