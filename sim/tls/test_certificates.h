#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace chenglan {

// The files of a throwaway certificate authority and one server certificate signed by it.
struct TestCertificateFiles
{
    std::filesystem::path CaFile;   // ca.pem: the authority's certificate, to be trusted by clients
    std::filesystem::path CertFile; // server.pem: the server certificate
    std::filesystem::path KeyFile;  // server.key: the server's private key (PEM, unencrypted)
};

// Makes a fresh authority and a server certificate for dnsNames plus the address 127.0.0.1,
// and writes ca.pem, server.pem and server.key into directory (created when missing).
// Keys are new on every call and never leave the directory. Throws std::runtime_error on failure.
TestCertificateFiles MakeTestCertificates(const std::filesystem::path& directory,
                                          const std::vector<std::string>& dnsNames);

} // namespace chenglan
