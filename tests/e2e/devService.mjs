// Talks to the dev service's own dev endpoints (plain JSON, loopback only).
import { readFileSync } from 'node:fs';
import https from 'node:https';

// The build's port (its dev-port file, passed on by CTest); 43117 is the default build's.
export const DEV_PORT = Number(process.env.VORLANE_DEV_PORT || 43117);
export const DEV_ORIGIN = `https://127.0.0.1:${DEV_PORT}`;

let agent;

export function trustDevCa(caFile) {
  agent = new https.Agent({ ca: readFileSync(caFile), keepAlive: false });
}

export function devRequest(method, path, body) {
  return new Promise((resolve, reject) => {
    // Posts always go as JSON: the dev endpoints refuse any other body.
    const payload = body === undefined && method === 'GET' ? undefined : JSON.stringify(body ?? {});
    const request = https.request(
      `${DEV_ORIGIN}${path}`,
      {
        method,
        agent,
        timeout: 5000,
        headers: payload
          ? { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(payload) }
          : {},
      },
      (response) => {
        let text = '';
        response.setEncoding('utf8');
        response.on('data', (chunk) => (text += chunk));
        response.on('end', () => {
          let json = null;
          try {
            json = JSON.parse(text);
          } catch {
            // left null; the status tells the caller enough
          }
          resolve({ status: response.statusCode ?? 0, json, text });
        });
      },
    );
    request.on('timeout', () => request.destroy(new Error(`timeout: ${method} ${path}`)));
    request.on('error', reject);
    request.end(payload);
  });
}

export async function devJson(method, path, body) {
  const reply = await devRequest(method, path, body);
  if (reply.status < 200 || reply.status > 299) {
    throw new Error(`${method} ${path} answered ${reply.status}: ${reply.text}`);
  }
  return reply.json;
}

/** Resolves once /dev/health answers, or rejects after `limitMs`. */
export async function waitForDevService(limitMs, isAlive = () => true) {
  const until = Date.now() + limitMs;
  for (;;) {
    try {
      const reply = await devRequest('GET', '/dev/health');
      if (reply.status === 200) return;
    } catch {
      // not listening yet
    }
    if (!isAlive()) throw new Error('the dev service exited before it was ready');
    if (Date.now() > until) throw new Error('the dev service did not become ready');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
