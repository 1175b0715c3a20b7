#!/bin/sh
# Makes the dev service's own certificate authority and a server certificate for
# 127.0.0.1 and localhost, signed by it. Leaves existing files alone so the
# authority the host embeds stays the same across builds.
# Usage: make-certs.sh OUT_DIR
set -eu
out="${1:?usage: make-certs.sh OUT_DIR}"
mkdir -p "$out"
cd "$out"
if [ -s ca.pem ] && [ -s ca.key ] && [ -s server.pem ] && [ -s server.key ]; then
  exit 0
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/ca.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
x509_extensions = v3_ca
[dn]
CN = Vorlane Dev Service Local CA
O = Vorlane development
[v3_ca]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
CNF

cat >"$tmp/server.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = 127.0.0.1
O = Vorlane development
[v3_server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF

openssl req -x509 -new -newkey rsa:2048 -nodes -sha256 -days 3650 \
  -keyout "$tmp/ca.key" -out "$tmp/ca.pem" -config "$tmp/ca.cnf" 2>/dev/null
openssl req -new -newkey rsa:2048 -nodes -sha256 \
  -keyout "$tmp/server.key" -out "$tmp/server.csr" -config "$tmp/server.cnf" 2>/dev/null
# 825 days: the longest validity some TLS stacks accept for a server certificate.
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial \
  -sha256 -days 825 -extfile "$tmp/server.cnf" -extensions v3_server -out "$tmp/server.pem" 2>/dev/null

chmod 600 "$tmp/ca.key" "$tmp/server.key"
mv "$tmp/ca.key" "$tmp/server.key" "$tmp/server.pem" .
# The authority last: its presence marks a complete set.
mv "$tmp/ca.pem" .
