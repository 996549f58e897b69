/*
 * Generates a throwaway certificate authority and one server certificate signed by it, then writes
 * both certificates and the server's private key as PEM files. MakeTestCertificates drives the
 * whole path. MakeKey and MakeCertificate build a P-256 key and an unsigned version 3 certificate,
 * AddExtension attaches X.509v3 extensions, Sign seals each certificate with the CA key, and
 * WritePem stores the results. Every OpenSSL object sits in a unique_ptr whose deleter is its
 * matching free function. Each failing call goes through Check and throws, so the objects built so
 * far are freed as the stack unwinds.
 */
#include "sim/tls/test_certificates.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <sys/stat.h>

namespace chenglan {
namespace {

template <auto FreeFunction> struct OpenSslDeleter
{
    template <typename T> void operator()(T* pointer) const { FreeFunction(pointer); }
};

using KeyHolder = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY_free>>;
using CertificateHolder = std::unique_ptr<X509, OpenSslDeleter<X509_free>>;
using ExtensionHolder = std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION_free>>;
using BioHolder = std::unique_ptr<BIO, OpenSslDeleter<BIO_free_all>>;
using BigNumberHolder = std::unique_ptr<BIGNUM, OpenSslDeleter<BN_free>>;

// Turns a failed OpenSSL call into std::runtime_error; a failed signature, for example, throws
// "test certificates: signing failed".
void Check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test certificates: ") + what + " failed");
    }
}

KeyHolder MakeKey()
{
    KeyHolder key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Check(key != nullptr, "key generation");
    return key;
}

// Fills the serial with 120 random bits; BN_RAND_TOP_ANY lets the top bit be zero, so the number
// may be shorter. It is written into the ASN1_INTEGER the certificate already holds.
void SetRandomSerial(X509* certificate)
{
    BigNumberHolder serial(BN_new());
    Check(serial && BN_rand(serial.get(), 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "serial");
    Check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr,
          "serial");
}

void SetCommonName(X509_NAME* name, const std::string& commonName)
{
    Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                     -1, 0) == 1,
          "subject name");
}

// Builds an extension from its configuration text such as "critical,CA:TRUE", with issuer as the
// issuing certificate, which the key identifier extensions read; the context has no config
// database.
void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    ExtensionHolder extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    Check(extension != nullptr, "extension");
    Check(X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

// Returns a certificate with no issuer name; the caller sets the issuer and extensions and signs
// last, because the signature covers those fields.
CertificateHolder MakeCertificate(EVP_PKEY* key, const std::string& commonName)
{
    CertificateHolder certificate(X509_new());
    Check(certificate != nullptr, "certificate");
    Check(X509_set_version(certificate.get(), X509_VERSION_3) == 1, "version");
    SetRandomSerial(certificate.get());
    // Valid from an hour ago, so that small clock differences do not matter.
    Check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) != nullptr, "validity");
    // 30L * 24 * 3600 is 2,592,000 seconds, thirty days after now.
    Check(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 30L * 24 * 3600) != nullptr,
          "validity");
    Check(X509_set_pubkey(certificate.get(), key) == 1, "public key");
    SetCommonName(X509_get_subject_name(certificate.get()), commonName);
    return certificate;
}

// X509_sign returns the signature length, so any positive value means success.
void Sign(X509* certificate, EVP_PKEY* key)
{
    Check(X509_sign(certificate, key, EVP_sha256()) > 0, "signing");
}

// Writes the key when one is given, and then ignores certificate; otherwise it writes the
// certificate. The BIO holder closes the file when it goes out of scope.
void WritePem(const std::filesystem::path& path, X509* certificate, EVP_PKEY* key)
{
    BioHolder file(BIO_new_file(path.c_str(), "w"));
    Check(file != nullptr, "opening an output file");
    if (key) {
        ::chmod(path.c_str(), 0600);
        Check(PEM_write_bio_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
              "writing");
    } else {
        Check(PEM_write_bio_X509(file.get(), certificate) == 1, "writing");
    }
}

} // namespace

TestCertificateFiles MakeTestCertificates(const std::filesystem::path& directory,
                                          const std::vector<std::string>& dnsNames)
{
    std::filesystem::create_directories(directory);

    KeyHolder caKey = MakeKey();
    CertificateHolder ca = MakeCertificate(caKey.get(), "chenglan throwaway test CA");
    Check(X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) == 1, "issuer");
    AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    Sign(ca.get(), caKey.get());

    KeyHolder serverKey = MakeKey();
    // The first DNS name becomes the subject common name; with no names, "localhost" does.
    CertificateHolder server = MakeCertificate(
        serverKey.get(), dnsNames.empty() ? std::string("localhost") : dnsNames.front());
    Check(X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())) == 1, "issuer");
    std::string alternativeNames;
    for (const std::string& name : dnsNames) {
        alternativeNames += "DNS:" + name + ",";
    }
    alternativeNames += "IP:127.0.0.1";
    AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(server.get(), ca.get(), NID_key_usage,
                 "critical,digitalSignature,keyEncipherment");
    AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    // keyid:always copies the subject key identifier that the CA received above, and the call
    // fails when the issuer has none.
    AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    AddExtension(server.get(), ca.get(), NID_subject_alt_name, alternativeNames);
    // Signed with the CA key rather than the server key, so a client that trusts ca.pem accepts
    // server.pem.
    Sign(server.get(), caKey.get());

    TestCertificateFiles files{directory / "ca.pem", directory / "server.pem",
                               directory / "server.key"};
    WritePem(files.CaFile, ca.get(), nullptr);
    WritePem(files.CertFile, server.get(), nullptr);
    WritePem(files.KeyFile, nullptr, serverKey.get());
    return files;
}

} // namespace chenglan
