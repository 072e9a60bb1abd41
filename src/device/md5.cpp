#include "device/md5.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace {

EVP_MD_CTX* as_ctx(void* ctx) {
    return static_cast<EVP_MD_CTX*>(ctx);
}

// A stream whose library call failed drops its context, which makes ok() false for good.
void release(void*& ctx) {
    EVP_MD_CTX_free(as_ctx(ctx));
    ctx = nullptr;
}

}  // namespace

md5_stream::md5_stream() : ctx_(EVP_MD_CTX_new()) {
    if (ctx_ != nullptr && EVP_DigestInit_ex(as_ctx(ctx_), EVP_md5(), nullptr) != 1) {
        release(ctx_);
    }
}

md5_stream::~md5_stream() {
    EVP_MD_CTX_free(as_ctx(ctx_));
    // Digests run on pooled worker threads that may still be ending when the process exits,
    // after OpenSSL's own exit cleanup has run; their per-thread state (the error queue)
    // would then never be freed. Release it now; the next call on this thread recreates it.
    OPENSSL_thread_stop();
}

void md5_stream::update(const uint8_t* data, size_t size) {
    // OpenSSL accepts a null pointer only together with a zero length; skip empty pieces so
    // callers may pass a null buffer for an empty section.
    if (ctx_ == nullptr || size == 0) {
        return;
    }
    if (EVP_DigestUpdate(as_ctx(ctx_), data, size) != 1) {
        release(ctx_);
    }
}

void md5_stream::finish(uint8_t out[MD5_DIGEST_BYTES]) {
    // After a library failure the digest is all zeros and ok() is false; callers that compare
    // digests check ok() so that zeros never pass for a match.
    std::memset(out, 0, MD5_DIGEST_BYTES);
    if (ctx_ == nullptr) {
        return;
    }
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(as_ctx(ctx_), out, &length) != 1 || length != MD5_DIGEST_BYTES) {
        std::memset(out, 0, MD5_DIGEST_BYTES);
        release(ctx_);
    }
}

void md5_digest(const uint8_t* data, size_t size, uint8_t out[MD5_DIGEST_BYTES]) {
    md5_stream stream;
    stream.update(data, size);
    stream.finish(out);
}
