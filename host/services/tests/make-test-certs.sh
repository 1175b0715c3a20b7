#!/bin/sh
# Test certificate authority and a server certificate for 127.0.0.1/localhost,
# plus an unrelated authority that trusts nothing we serve.
# Usage: make-test-certs.sh OUT_DIR
set -eu
out="${1:?usage: make-test-certs.sh OUT_DIR}"
mkdir -p "$out"
cd "$out"
if [ -s ca.pem ] && [ -s server.pem ] && [ -s server.key ] && [ -s other-ca.pem ]; then
  exit 0
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

make_ca() {
  openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 -days 3650 \
    -subj "/CN=$1/O=Vorlane tests" -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" -keyout "$tmp/$2.key" -out "$tmp/$2.pem" 2>/dev/null
}
make_ca "Vorlane Test CA" ca
make_ca "Vorlane Unrelated CA" other-ca

cat >"$tmp/server.ext" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
EXT
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
  -subj "/CN=127.0.0.1/O=Vorlane tests" -keyout "$tmp/server.key" -out "$tmp/server.csr" 2>/dev/null
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial \
  -sha256 -days 825 -extfile "$tmp/server.ext" -out "$tmp/server.pem" 2>/dev/null

chmod 600 "$tmp/server.key"
mv "$tmp/server.key" "$tmp/server.pem" "$tmp/other-ca.pem" .
mv "$tmp/ca.pem" .
