// MD5 (RFC 1321) over OpenSSL's libcrypto, for the image container's section digests.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t MD5_DIGEST_BYTES = 16;

void md5_digest(const uint8_t* data, size_t size, uint8_t out[MD5_DIGEST_BYTES]);

// Incremental digest, for data read in pieces.
class md5_stream {
  public:
    md5_stream();
    ~md5_stream();
    md5_stream(const md5_stream&) = delete;
    md5_stream& operator=(const md5_stream&) = delete;
    // False when the library failed (allocation).
    bool ok() const { return ctx_ != nullptr; }
    void update(const uint8_t* data, size_t size);
    void finish(uint8_t out[MD5_DIGEST_BYTES]);

  private:
    void* ctx_;
};
