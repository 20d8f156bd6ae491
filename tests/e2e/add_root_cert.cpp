// The tests' own tool that makes a test certificate authority trusted in a Wine prefix, the way
// an administrator would: into the local machine's "Root" certificate store.
//   add_root_cert FILE   adds the DER-encoded certificate in FILE; exit code 0 when it is there.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: add_root_cert CERTIFICATE.der\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> der((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    if (der.empty()) {
        fprintf(stderr, "cannot read the certificate\n");
        return 2;
    }
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!store) {
        fprintf(stderr, "cannot open the Root store: %lu\n", GetLastError());
        return 2;
    }
    const BOOL added = CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
        static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    if (!added) fprintf(stderr, "cannot add the certificate: %lu\n", GetLastError());
    CertCloseStore(store, 0);
    return added ? 0 : 2;
}
