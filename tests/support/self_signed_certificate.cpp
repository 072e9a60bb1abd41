/*
 * Creates a fresh P-256 key and a version 3 X.509 certificate signed by that same key, then hands
 * both to Qt as PEM text. Each OpenSSL object is held in a unique_ptr with its matching free
 * function, so when require throws partway through, everything allocated so far is still released.
 * The certificate is filled in a fixed order: serial, validity, subject, issuer, public key,
 * extensions, and the signature last. PEM bytes are copied out of a memory BIO and parsed back by
 * QSslCertificate and QSslKey, whose null checks are the final test of the whole chain.
 */
#include "tests/support/self_signed_certificate.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QByteArray>
#include <memory>
#include <stdexcept>

namespace {

// Turns an OpenSSL free function into a deleter type, so unique_ptr calls the right release
// without storing a function pointer.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* object) const { Free(object); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Number = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;

// Reports any failed OpenSSL step as a runtime_error that names the step; callers never see a
// half-built result.
void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer and subject are the same certificate, so values derived from it, such as the
    // subject key identifier hash, come from its own public key. That key must already be set when
    // this runs.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    require(extension != nullptr, "extension");
    // Location -1 appends, so extensions keep the order in which they are added.
    require(X509_add_ext(certificate, extension.get(), -1) == 1, "add extension");
}

template <typename Write>
QByteArray pem(Write write) {
    // The memory BIO holds what `write` produced; `data` points into the BIO's buffer, and
    // QByteArray copies it before the BIO is freed at return.
    const Bio bio(BIO_new(BIO_s_mem()));
    require(bio != nullptr && write(bio.get()) == 1, "PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

}  // namespace

SelfSignedCertificate makeSelfSignedCertificate() {
    const Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");

    const Certificate certificate(X509_new());
    require(certificate != nullptr, "certificate");
    require(X509_set_version(certificate.get(), X509_VERSION_3) == 1, "version");

    // A random serial, so two test servers never present the same issuer and serial.
    const Number serial(BN_new());
    // 63 random bits give a non-negative value below 2^63, so the DER integer stays positive and
    // at most 8 bytes.
    require(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1,
            "serial");
    require(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) != nullptr,
            "serial");

    // Valid from an hour ago: a clock a little behind still accepts it.
    require(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60 * 60) != nullptr,
            "not before");
    // Valid for one day after now.
    require(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 60 * 60) != nullptr,
            "not after");

    X509_NAME* name = X509_get_subject_name(certificate.get());
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                                       0) == 1,
            "subject");
    // Issuer equals subject: the self-signed form, which lets the certificate serve as its own
    // root.
    require(X509_set_issuer_name(certificate.get(), name) == 1, "issuer");
    require(X509_set_pubkey(certificate.get(), key.get()) == 1, "public key");

    // Its own CA: trusted as a root, and valid for the server it names.
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    // keyCertSign lets it sign itself as a CA; digitalSignature covers the EC key in the TLS
    // handshake.
    addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(certificate.get(), NID_ext_key_usage, "serverAuth");
    addExtension(certificate.get(), NID_subject_key_identifier, "hash");
    addExtension(certificate.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");

    // Signing comes last, because any field changed afterwards would no longer match the
    // signature.
    require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signature");

    const QByteArray certificatePem =
        pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); });
    const QByteArray keyPem = pem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });

    // QSsl::Ec matches the P-256 key generated above; a mismatched algorithm would leave the key
    // null.
    SelfSignedCertificate result{QSslCertificate(certificatePem, QSsl::Pem),
                                 QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey)};
    require(!result.certificate.isNull(), "Qt certificate");
    require(!result.key.isNull(), "Qt key");
    return result;
}
