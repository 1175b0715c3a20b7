#!/usr/bin/env node
// Page-timed forwarding bench: in the host's real window (release build, the probe preloaded),
// a small GET in one bridge call against plain libcurl and WebKit's bare script-message reply in
// the same window; a 10 MiB reply into the page and an 8 MiB upload from it, each against
// WebKit's own custom-scheme fetch or POST of the same bytes in the same window and plain
// libcurl. Blocks alternate so machine load hits all alike; ends with one summary line.
//
//   node bench/forwarding/page-bench.mjs [--build DIR] [--blocks N] [--per-block N]
//
// Serves its own HTTPS endpoints (HTTP/2 and 1.1, the dev service's certificate) on the build's
// dev port, which the host's forwarding scope allows; nothing else may hold that port.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import http2 from 'node:http2';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { startXvfb } from '../../tests/support/processes.mjs';
import { buildProbeTools, launchProbed, pageScript } from '../probe/probedApp.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const BIG = 10 * 1024 * 1024;
const UPLOAD = 8 * 1024 * 1024;
// The largest reply body that comes inline with the send's answer.
const INLINE = 64 * 1024;
const SMALL = JSON.stringify({
  code: 0,
  data: { items: [{ id: '1', title: '自行车', price: '120' }] },
  hasmore: false,
});

function options(argv) {
  const result = {
    build: path.join(root, 'build'),
    blocks: 10,
    perBlock: 50,
    bigRounds: 5,
    http1: false,
  };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--build') result.build = path.resolve(argv[++i]);
    else if (argv[i] === '--blocks') result.blocks = Math.max(1, Number(argv[++i]));
    else if (argv[i] === '--per-block') result.perBlock = Math.max(1, Number(argv[++i]));
    else if (argv[i] === '--http1') result.http1 = true;
    else if (argv[i] === '--big-rounds') result.bigRounds = Math.max(1, Number(argv[++i]));
    else throw new Error(`unknown option ${argv[i]}`);
  }
  return result;
}

if (!process.env.VORLANE_KEYRING_INNER) {
  const inner = spawnSync(
    path.join(root, 'tools/with-keyring.sh'),
    [process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)],
    { stdio: 'inherit' },
  );
  process.exit(inner.status ?? 1);
}

function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

/** Stamps -> per-operation intervals: groups of `per` stamps, each minus the group's first. */
function intervals(words, per) {
  const t = words.map(Number);
  const ops = [];
  for (let i = 0; i + per <= t.length; i += per) ops.push(t.slice(i, i + per).map((x) => x - t[i]));
  return ops;
}

function serve(tls, port, http1) {
  const big = Buffer.alloc(BIG, 'v');
  const mid = Buffer.alloc(INLINE, 'v');
  const answer = (request, response) => {
    if (request.url === '/v1/bench/small') {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(SMALL);
    } else if (request.url === '/v1/bench/upload' && request.method === 'POST') {
      let size = 0;
      request.on('data', (chunk) => (size += chunk.length));
      request.on('end', () => {
        response.writeHead(200, { 'content-type': 'application/json' });
        response.end(JSON.stringify({ code: 200, data: { size } }));
      });
    } else if (request.url === '/v1/bench/mid') {
      response.writeHead(200, { 'content-type': 'application/octet-stream' });
      response.end(mid);
    } else if (request.url === '/v1/bench/big') {
      response.writeHead(200, { 'content-type': 'application/octet-stream' });
      response.end(big);
    } else {
      response.writeHead(404, { 'content-type': 'application/json' });
      response.end('{"code":404,"data":{"error":"not here"}}');
    }
  };
  const server = http1
    ? https.createServer(tls, answer)
    : http2.createSecureServer({ ...tls, allowHTTP1: true }, answer);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

const TICK_MS = 1000 / 100; // USER_HZ

function statOf(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { ppid: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) * TICK_MS };
  } catch {
    return null;
  }
}

/** CPU milliseconds used so far by `root` and all its descendants (web, network processes). */
function treeCpuMs(root) {
  const all = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = statOf(Number(name));
    if (stat) all.set(Number(name), stat);
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, stat] of all) {
      if (!tree.has(pid) && tree.has(stat.ppid)) {
        tree.add(pid);
        grew = true;
      }
    }
  }
  let total = 0;
  for (const pid of tree) total += all.get(pid)?.cpu ?? 0;
  treeCpuMs.root = all.get(root)?.cpu ?? 0;
  return total;
}

function curlBaseline(binary, ca, smallUrl, bigUrl, uploadUrl) {
  const child = spawn(binary, [ca, smallUrl, bigUrl, uploadUrl], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = readline.createInterface({ input: child.stdout });
  const queue = [];
  lines.on('line', (line) => queue.shift()?.(line.split(' ').slice(1).map(Number)));
  return {
    pid: child.pid,
    run(kind, count) {
      return new Promise((resolve) => {
        queue.push(resolve);
        child.stdin.write(`${kind} ${count}\n`);
      });
    },
    stop: () => child.stdin.end(),
  };
}

const ms = (value) => `${value.toFixed(3)} ms`;

async function main() {
  const opts = options(process.argv.slice(2));
  const host = path.join(opts.build, 'host', 'vorlane-desktop');
  const tlsDir = path.join(opts.build, 'devservice', 'tls');
  const port = Number(readFileSync(path.join(opts.build, 'dev-port'), 'utf8').trim());
  const origin = `https://127.0.0.1:${port}`;
  const work = mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-forwarding-'));
  const tools = buildProbeTools(work);
  const curlGet = path.join(work, 'curl-get');
  const cc = spawnSync('cc', ['-O2', '-o', curlGet, path.join(here, 'curl-get.c'), '-lcurl'], {
    encoding: 'utf8',
  });
  if (cc.status !== 0) throw new Error(cc.stderr);
  const script = pageScript(work, 'page-bench.js', [path.join(here, 'page-bench.js')]);
  let server;
  let xvfb;
  let app;
  let curl;
  try {
    server = await serve(
      {
        cert: readFileSync(path.join(tlsDir, 'server.pem')),
        key: readFileSync(path.join(tlsDir, 'server.key')),
      },
      port,
      opts.http1,
    );
    xvfb = await startXvfb();
    const env = { ...process.env, DISPLAY: xvfb.display, GDK_BACKEND: 'x11' };
    delete env.WAYLAND_DISPLAY;
    app = launchProbed(host, [], { probe: tools.probe, script, env });
    await app.next('ready');
    await app.next('shell');
    // Let the page's own start-up requests finish first.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    curl = curlBaseline(
      curlGet,
      path.join(tlsDir, 'ca.pem'),
      `${origin}/v1/bench/small`,
      `${origin}/v1/bench/big`,
      `${origin}/v1/bench/upload`,
    );

    const pageBlock = async (call, name, limit = 300_000) => {
      app.run(`window.__vorlaneBench.${call}`);
      const [words, failure] = await Promise.race([
        app.next(name, limit).then((w) => [w, null]),
        app.next('error', limit).then((w) => [null, w.join(' ')]),
      ]);
      if (failure) throw new Error(`page: ${failure}`);
      return words;
    };
    const n = opts.perBlock;
    const smallUrl = JSON.stringify(`${origin}/v1/bench/small`);
    const bigUrl = JSON.stringify(`${origin}/v1/bench/big`);
    const midUrl = JSON.stringify(`${origin}/v1/bench/mid`);
    const uploadUrl = JSON.stringify(`${origin}/v1/bench/upload`);
    // Warm-up: connections, code paths.
    await pageBlock(`small(20, ${smallUrl})`, 'small');
    await curl.run('small', 20);
    const results = {
      bare: [],
      noop: [],
      small: [],
      mid: [],
      tinyPath: [],
      curl: [],
      big: [],
      bigFloor: [],
      curlBig: [],
      upload: [],
      uploadSteps: [],
      uploadFloor: [],
      curlUpload: [],
    };
    for (let b = 0; b < opts.blocks; b++) {
      results.bare.push(...intervals(await pageBlock(`bare(${n})`, 'bare'), 2).map((s) => s[1]));
      results.noop.push(...intervals(await pageBlock(`noop(${n})`, 'noop'), 2).map((s) => s[1]));
      results.small.push(...intervals(await pageBlock(`small(${n}, ${smallUrl})`, 'small'), 4));
      results.curl.push(...(await curl.run('small', n)));
      results.mid.push(
        ...intervals(await pageBlock(`small(${n}, ${midUrl})`, 'small'), 4).map((s) => s[3]),
      );
      results.tinyPath.push(
        ...intervals(await pageBlock(`schemeSmall(${n})`, 'schemeSmall'), 2).map((s) => s[1]),
      );
    }
    // Bodies, alternated with their floors so machine load hits all alike: the host's path, WebKit's
    // own custom-scheme fetch and POST of the same bytes in the same window, plain libcurl.
    let hostCpu = 0;
    let curlCpu = 0;
    // A floor that does not answer is reported, not fatal: the host's own figures still count.
    const floorBlock = async (call, name) => {
      try {
        return await pageBlock(call, name, 120_000);
      } catch (error) {
        console.error(`floor ${name} failed: ${error.message}`);
        return null;
      }
    };
    for (let b = 0; b < opts.bigRounds; b++) {
      const floorStamps = await floorBlock(`schemeBig(${BIG})`, 'schemeBig');
      if (floorStamps)
        results.bigFloor.push(BIG / 1048576 / (intervals(floorStamps, 2)[0][1] / 1000));
      let before = treeCpuMs(app.pid);
      const [stamps] = intervals(await pageBlock(`big(1, ${bigUrl}, ${BIG})`, 'big'), 4);
      hostCpu += treeCpuMs(app.pid) - before;
      results.big.push(BIG / 1048576 / (stamps[2] / 1000));
      console.error(`round ${b}: 10 MiB reply ${results.big.at(-1).toFixed(1)} MiB/s`);
      before = treeCpuMs(curl.pid);
      results.curlBig.push(...(await curl.run('big', 1)));
      curlCpu += treeCpuMs(curl.pid) - before;

      const postStamps = await floorBlock(`schemePost(${UPLOAD})`, 'schemePost');
      if (postStamps)
        results.uploadFloor.push(UPLOAD / 1048576 / (intervals(postStamps, 2)[0][1] / 1000));
      const [up] = intervals(await pageBlock(`upload(1, ${uploadUrl}, ${UPLOAD})`, 'upload'), 4);
      results.upload.push(UPLOAD / 1048576 / (up[3] / 1000));
      results.uploadSteps.push(up);
      console.error(`round ${b}: 8 MiB upload ${results.upload.at(-1).toFixed(1)} MiB/s`);
      results.curlUpload.push(...(await curl.run(`upload`, `1 ${UPLOAD}`)));
    }

    const total = results.small.map((s) => s[3]);
    const phase = (i, j) => results.small.map((s) => s[j] - s[i]);
    const p50 = (values) => percentile(values, 50);
    const p99 = (values) => percentile(values, 99);
    const spread = (values, digits = 1) =>
      `min ${Math.min(...values).toFixed(digits)} median ${p50(values).toFixed(digits)} ` +
      `max ${Math.max(...values).toFixed(digits)}`;
    console.log(
      `page-timed forwarding in the host's window, ${results.small.length} GETs per side, ` +
        `${opts.bigRounds} rounds of bodies:`,
    );
    console.log(
      `  bare script-message round trip   p50 ${ms(p50(results.bare))}  p99 ${ms(p99(results.bare))}  ` +
        `(${spread(results.bare, 3)} ms)`,
    );
    console.log(
      `  no-op bridge call                p50 ${ms(p50(results.noop))}  p99 ${ms(p99(results.noop))}` +
        `  ratio of p50s ${(p50(results.noop) / p50(results.bare)).toFixed(2)}`,
    );
    console.log(
      `  small GET from the page (1 call) p50 ${ms(p50(total))}  p99 ${ms(p99(total))}  ` +
        `(${spread(total, 3)} ms; targets: p50 <= 1.2 ms, p99 <= 4 ms)`,
    );
    console.log(
      `    call ${ms(p50(phase(0, 1)))}, body ${ms(p50(phase(1, 2)))}, text ${ms(p50(phase(2, 3)))} ` +
        `(p50 of each step)`,
    );
    console.log(
      `  small GET with plain libcurl     p50 ${ms(p50(results.curl))}  p99 ${ms(p99(results.curl))}`,
    );
    console.log(
      `  added by the host path           p50 ${ms(p50(total) - p50(results.curl))}; ` +
        `libcurl + one bare round trip ${ms(p50(results.curl) + p50(results.bare))}`,
    );
    const ratio = (a, b) => (p50(a) / p50(b)).toFixed(2);
    console.log(
      `  10 MiB reply into the page       ${spread(results.big)} MiB/s; ratio to the floor ` +
        `${ratio(results.big, results.bigFloor)} (target >= 0.8)`,
    );
    console.log(`    floor: custom-scheme fetch    ${spread(results.bigFloor)} MiB/s`);
    console.log(`    plain libcurl GET             ${spread(results.curlBig)} MiB/s`);
    console.log(
      `  8 MiB upload from the page       ${spread(results.upload)} MiB/s; ratio to the floor ` +
        `${ratio(results.upload, results.uploadFloor)} (target >= 0.8)`,
    );
    console.log(`    floor: custom-scheme POST     ${spread(results.uploadFloor)} MiB/s`);
    console.log(`    plain libcurl POST            ${spread(results.curlUpload)} MiB/s`);
    const uploadStep = (i, j) => p50(results.uploadSteps.map((t) => t[j] - t[i]));
    console.log(
      `    path given ${ms(uploadStep(0, 1))}, posted and answered ${ms(uploadStep(1, 2))}, ` +
        `answer read ${ms(uploadStep(2, 3))} (medians)`,
    );
    // Where inline stops paying: a body through the path costs one fetch of our origin more
    // (measured on a 16-byte body) and moves bytes at the path's rate; inline it costs base64.
    const inlinePerMiB = ((p50(results.mid) - p50(total)) * 1048576) / INLINE;
    const pathPerMiB = 1000 / p50(results.big);
    const crossover = (p50(results.tinyPath) / Math.max(1e-9, inlinePerMiB - pathPerMiB)) * 1024;
    console.log(
      `  64 KiB reply inline (1 call)     p50 ${ms(p50(results.mid))}; one fetch of a path ${ms(p50(results.tinyPath))}; ` +
        `inline ${inlinePerMiB.toFixed(1)} ms/MiB vs path ${pathPerMiB.toFixed(1)} ms/MiB: inline pays up to ` +
        `~${crossover.toFixed(0)} KiB (limit ${INLINE / 1024} KiB)`,
    );
    const perMiB = (cpu) => cpu / opts.bigRounds / (BIG / 1048576);
    console.log(
      `  CPU per MiB of reply (all processes) host ${perMiB(hostCpu).toFixed(1)} ms, ` +
        `plain libcurl ${perMiB(curlCpu).toFixed(1)} ms`,
    );
    const figure = (value, digits) => value.toFixed(digits);
    console.log(
      `summary: get_p50_ms=${figure(p50(total), 3)} get_p99_ms=${figure(p99(total), 3)} ` +
        `body_mib_s=${figure(p50(results.big), 1)} body_floor_mib_s=${figure(p50(results.bigFloor), 1)} ` +
        `upload_mib_s=${figure(p50(results.upload), 1)} upload_floor_mib_s=${figure(p50(results.uploadFloor), 1)} ` +
        `curl_upload_mib_s=${figure(p50(results.curlUpload), 1)}`,
    );
  } finally {
    curl?.stop();
    await app?.stop();
    await xvfb?.stop();
    await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`bench: ${error.stack ?? error.message}`);
  process.exitCode = 1;
});
