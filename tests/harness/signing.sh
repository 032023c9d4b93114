# Throw-away certificates and a timestamp server for the tests of the publisher's signing; sourced.
# Everything is made at test time in a folder outside the source tree (make_patch.sh refuses a
# certificate inside it) and is gone with that folder: no key or password is ever committed.

# make_certificates DIR: sets SIGN_PASSWORD and makes in DIR
#   signer.pfx, signer.pem   a self-signed code-signing certificate ("Velnari test signer")
#   ca.pem, issued.pfx       a test root and a code-signing certificate it issued ("Velnari issued signer")
#   tsa.key, tsa.pem         a timestamping certificate for start_timestamp_server
make_certificates() {
    local dir=$1
    SIGN_PASSWORD="throwaway-$RANDOM-$RANDOM"
    openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Velnari test signer" \
        -addext "extendedKeyUsage=codeSigning" -keyout "$dir/signer.key" -out "$dir/signer.pem" 2>/dev/null &&
    openssl pkcs12 -export -inkey "$dir/signer.key" -in "$dir/signer.pem" -out "$dir/signer.pfx" \
        -passout "pass:$SIGN_PASSWORD" &&
    openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Velnari test root" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" \
        -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null &&
    openssl req -new -newkey rsa:2048 -nodes -subj "/CN=Velnari issued signer" -keyout "$dir/issued.key" \
        -out "$dir/issued.csr" 2>/dev/null &&
    printf 'extendedKeyUsage=codeSigning\nbasicConstraints=CA:FALSE\n' >"$dir/issued.ext" &&
    openssl x509 -req -in "$dir/issued.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial -days 2 \
        -sha256 -extfile "$dir/issued.ext" -out "$dir/issued.pem" 2>/dev/null &&
    openssl pkcs12 -export -inkey "$dir/issued.key" -in "$dir/issued.pem" -certfile "$dir/ca.pem" \
        -out "$dir/issued.pfx" -passout "pass:$SIGN_PASSWORD" &&
    openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Velnari test timestamps" \
        -addext "extendedKeyUsage=critical,timeStamping" -keyout "$dir/tsa.key" -out "$dir/tsa.pem" 2>/dev/null
}

# start_timestamp_server DIR: an RFC 3161 server on this machine (openssl ts answering HTTP
# posts), as a publisher's certificate issuer runs one; sets TSA_URL and TSA_PID.
start_timestamp_server() {
    local dir=$1
    cat >"$dir/tsa.cnf" <<EOF
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = $dir/tsa.serial
signer_cert = $dir/tsa.pem
signer_key = $dir/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
    echo 01 >"$dir/tsa.serial"
    cat >"$dir/tsa.py" <<'PY'
import http.server, subprocess, sys
config = sys.argv[1]
class Stamp(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        reply = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", "/dev/stdin"],
                               input=query, capture_output=True)
        self.send_response(200 if reply.returncode == 0 and reply.stdout else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply.stdout)))
        self.end_headers()
        self.wfile.write(reply.stdout)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Stamp)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
    /usr/bin/python3 "$dir/tsa.py" "$dir/tsa.cnf" >"$dir/tsa.port" 2>"$dir/tsa.err" &
    TSA_PID=$!
    local _
    for _ in $(seq 100); do
        [ -s "$dir/tsa.port" ] && break
        sleep 0.05
    done
    [ -s "$dir/tsa.port" ] || return 1
    TSA_URL="http://127.0.0.1:$(cat "$dir/tsa.port")"
}

stop_timestamp_server() { [ -z "${TSA_PID:-}" ] || kill "$TSA_PID" 2>/dev/null; TSA_PID=""; }
