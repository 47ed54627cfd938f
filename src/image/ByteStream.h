// ByteStream: the one bounds-checked little-endian reader that every decoder of outside bytes
// reads through. Every read checks the bytes left and throws cv::Error carrying the
// owner's message when the data ends early, so no decoder does pointer arithmetic on input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/Error.h"

namespace cv {

class ByteStream {
 public:
  // truncatedMessage is the text of the error thrown when a read runs past the end; a
  // constant text, as the stream keeps only the pointer (streams are made per record).
  ByteStream(std::span<const uint8_t> data, const char* truncatedMessage)
      : data_(data), truncated_(truncatedMessage) {}

  size_t Size() const { return data_.size(); }
  size_t Pos() const { return pos_; }
  size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }

  // Moves to an absolute offset; offsets past the end throw.
  void Seek(size_t pos) {
    if (pos > data_.size()) Fail();
    pos_ = pos;
  }
  void Skip(size_t n) { Need(n); pos_ += n; }

  uint8_t U8() { Need(1); return data_[pos_++]; }
  uint16_t U16() {
    Need(2);
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    Need(4);
    uint32_t v = uint32_t{data_[pos_]} | (uint32_t{data_[pos_ + 1]} << 8) |
                 (uint32_t{data_[pos_ + 2]} << 16) | (uint32_t{data_[pos_ + 3]} << 24);
    pos_ += 4;
    return v;
  }
  // Big-endian reads, for the formats that store their numbers that way (JPEG markers,
  // Motorola-order TIFF inside EXIF).
  uint16_t U16BE() {
    Need(2);
    uint16_t v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  uint32_t U32BE() {
    Need(4);
    uint32_t v = (uint32_t{data_[pos_]} << 24) | (uint32_t{data_[pos_ + 1]} << 16) |
                 (uint32_t{data_[pos_ + 2]} << 8) | uint32_t{data_[pos_ + 3]};
    pos_ += 4;
    return v;
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }

  // The next n bytes as a view into the data, consumed.
  std::span<const uint8_t> Bytes(size_t n) {
    Need(n);
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  void Read(void* dest, size_t n) {
    auto s = Bytes(n);
    if (n) std::memcpy(dest, s.data(), n);
  }
  // The next n bytes as a stream of their own (a record, a row), consumed; it fails with the
  // same message.
  ByteStream Sub(size_t n) { return ByteStream(Bytes(n), truncated_); }

  [[noreturn]] void Fail() const { throw Error(truncated_); }

 private:
  void Need(size_t n) const {
    if (n > Remaining()) Fail();
  }

  std::span<const uint8_t> data_;
  const char* truncated_;
  size_t pos_ = 0;
};

}  // namespace cv
