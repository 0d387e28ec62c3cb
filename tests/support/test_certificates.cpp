#include "test_certificates.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "test_support.h"

namespace kalvex::testing {

namespace {

// Runs the build machine's openssl with these arguments (host paths); its error output
// goes to `log` (native path).
void OpenSsl(const std::vector<std::string>& args, const std::string& log) {
  std::vector<std::string> argv = {"/usr/bin/openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string command;
  for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
  HostProcess openssl(argv, log);
  if (openssl.Wait() != 0)
    throw std::runtime_error("openssl failed: " + command + "\n" + ReadFile(log));
}

const std::vector<std::string> kNewKey = {
    "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2"};

std::vector<std::string> Joined(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// 127.0.0.1 as an IP name and as a DNS name: OpenSSL matches the first; Schannel,
// through libcurl, compares the host with the DNS names alone.
constexpr char kLoopbackNames[] = "IP:127.0.0.1,DNS:127.0.0.1";

// A key and a certificate for the names (subjectAltName), signed by the test authority
// in folder.
CertificateAndKey SignedFor(const std::string& folder, const std::string& name,
                            const std::string& names) {
  const std::string base = folder + "/" + name;
  const std::string host = HostPath(folder) + "/" + name;
  const std::string host_ca = HostPath(folder) + "/ca";
  WriteFile(base + ".ext", "subjectAltName=" + names +
                               "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  OpenSsl(Joined({"req"}, Joined(kNewKey, {"-keyout", host + ".key", "-out", host + ".csr", "-subj",
                                           "/CN=Kalvex test server"})),
          base + ".log");
  OpenSsl({"x509", "-req", "-days", "2", "-in", host + ".csr", "-CA", host_ca + ".pem", "-CAkey",
           host_ca + ".key", "-CAcreateserial", "-extfile", host + ".ext", "-out", host + ".pem"},
          base + ".log");
  return {base + ".pem", base + ".key"};
}

}  // namespace

const TestCertificates& Certificates() {
  // The folder goes when the process ends.
  static const TempDir folder;
  static const TestCertificates certificates = [] {
    const std::string dir = folder.path();
    const std::string host = HostPath(dir);
    TestCertificates made;
    OpenSsl(Joined({"req", "-x509"},
                   Joined(kNewKey, {"-keyout", host + "/ca.key", "-out", host + "/ca.pem", "-subj",
                                    "/CN=Kalvex test CA"})),
            dir + "/ca.log");
    made.ca = dir + "/ca.pem";
    made.server = SignedFor(dir, "server", kLoopbackNames);
    made.other_address = SignedFor(dir, "other", "IP:127.0.0.2");
    OpenSsl(Joined({"req", "-x509"},
                   Joined(kNewKey, {"-keyout", host + "/self.key", "-out", host + "/self.pem",
                                    "-subj", "/CN=127.0.0.1", "-addext",
                                    "subjectAltName=" + std::string(kLoopbackNames)})),
            dir + "/self.log");
    made.self_signed = {dir + "/self.pem", dir + "/self.key"};
    return made;
  }();
  return certificates;
}

}  // namespace kalvex::testing
