// Answer latency of an open chat: from the other member's app sending a message (the dev
// service's chat endpoint, as the simulator's chat screen sends it) to the frame that shows it,
// in the host's window and in Chromium with the same page, in one run. Each round sends one
// answer into each app's conversation at once, after a random pause, so neither is timed at a
// fixed phase of its 3.5 s pull chain. The page stamps the frame itself (a MutationObserver, then
// the next animation frame and a task), on the machine's wall clock that the bench shares; no
// WebDriver or polling inside a timed span.
// Usage (inside tools/with-keyring.sh): node bench/chat-answer/measure.mjs [--answers 20]
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { devJson } from '../../tests/e2e/devService.mjs';
import { serveStatic } from '../../tests/e2e/staticServer.mjs';
import { build, hostSuite, signInBySms } from '../../tests/host-e2e/hostSuite.mjs';
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from '../../tests/support/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.resolve(here, '../../ui/package.json'));
const { chromium } = require('playwright-core');

const PULL_GAP_MS = 3500;
const PEER = '2';
const HOST_MEMBER = { id: '1', phone: '13800000001' };
const CHROMIUM_MEMBER = { id: '3', phone: '13800000003' };
const PREFIX = 'latency ';

const { values } = parseArgs({ options: { answers: { type: 'string', default: '20' } } });
const answers = Number(values.answers);
if (!(answers >= 1)) throw new Error('--answers at least 1');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs in the page: stamps each answer's first frame on screen into window.__answerShownAt.
function installStamps(prefix) {
  const shown = {};
  window.__answerShownAt = shown;
  const look = () => {
    for (const row of document.querySelectorAll('.chat-workspace .chat-row:not(.own) .chat-text')) {
      const text = row.textContent;
      if (!text.startsWith(prefix) || text in shown) continue;
      shown[text] = 0;
      requestAnimationFrame(() => setTimeout(() => (shown[text] = Date.now())));
    }
  };
  new MutationObserver(look).observe(document.body, { childList: true, subtree: true });
  look();
  return true;
}

// Runs in the page: the stamp of one answer, 0 until its frame is shown.
function shownAt(text) {
  return window.__answerShownAt[text] || 0;
}

/** Opens a fresh conversation of `member` with the peer; resolves with its key. */
async function startConversation(member, opener) {
  const reply = await devJson('POST', '/dev/chat/send', {
    from_member_id: PEER,
    to_member_id: member,
    message: opener,
  });
  return reply.conversation_key;
}

function stats(list) {
  const sorted = [...list].sort((a, b) => a - b);
  const mid = sorted.length / 2;
  const median = sorted.length % 2 ? sorted[Math.floor(mid)] : (sorted[mid - 1] + sorted[mid]) / 2;
  return { median, min: sorted[0], max: sorted.at(-1) };
}

const suite = hostSuite('chat-answer');
let browser;
let page;
let profile;
let pageServer;
await suite.start();
try {
  // The host's window, member 1 in a conversation of its own.
  const { session } = await suite.launch();
  await signInBySms(session, HOST_MEMBER.phone);
  const hostKey = await startConversation(HOST_MEMBER.id, 'bench start host');
  await session.execute(() => {
    location.hash = '#/messages';
  });
  await session.waitUntil(() => document.querySelector('.conversation-row'), {
    what: 'the conversations in the host',
  });
  await session.execute(() => document.querySelector('.conversation-row').click());
  await session.waitUntil(
    () =>
      [...document.querySelectorAll('.chat-workspace .chat-text')].some(
        (row) => row.textContent === 'bench start host',
      ),
    { what: 'the conversation open in the host' },
  );
  await session.execute(installStamps, PREFIX);

  // The same page in Chromium, member 3.
  pageServer = await serveStatic(path.join(build, 'ui', 'dist'));
  profile = mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-chromium-'));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: CHROMIUM_FLAGS,
    ignoreHTTPSErrors: true,
    viewport: { width: 1280, height: 860 },
    locale: 'zh-CN',
  });
  page = await browser.newPage();
  await page.goto(`${pageServer.url}/#/profile`);
  const panel = page.locator('form.login-panel');
  await panel.locator('input[name="phone"]').fill(CHROMIUM_MEMBER.phone);
  await panel.locator('.login-send-button').click();
  await panel.locator('.login-hint', { hasText: CHROMIUM_MEMBER.phone }).waitFor();
  const { code } = await devJson('GET', `/dev/sms/latest?phone=${CHROMIUM_MEMBER.phone}`);
  await panel.locator('input[name="code"]').fill(code);
  await panel.locator('.login-submit').click();
  await panel.waitFor({ state: 'detached' });
  const chromiumKey = await startConversation(CHROMIUM_MEMBER.id, 'bench start chromium');
  await page.locator('nav a[href="#/messages"]').click();
  await page.locator('.conversation-row').first().click();
  await page.locator('.chat-workspace .chat-text', { hasText: 'bench start chromium' }).waitFor();
  await page.evaluate(installStamps, PREFIX);

  const apps = [
    {
      name: 'host',
      member: HOST_MEMBER.id,
      key: hostKey,
      read: (t) => session.execute(shownAt, t),
    },
    {
      name: 'chromium',
      member: CHROMIUM_MEMBER.id,
      key: chromiumKey,
      read: (t) => page.evaluate(shownAt, t),
    },
  ];
  for (const app of apps) app.latencies = [];
  for (let n = 1; n <= answers; n++) {
    // A random phase against both pull chains.
    await sleep(500 + Math.random() * PULL_GAP_MS);
    const text = `${PREFIX}${n}`;
    const sent = await Promise.all(
      apps.map(async (app) => {
        const at = Date.now();
        await devJson('POST', '/dev/chat/send', {
          from_member_id: PEER,
          to_member_id: app.member,
          conversation_key: app.key,
          message: text,
        });
        return at;
      }),
    );
    // Outside the timed span: wait until both pages have stamped the answer.
    for (const [i, app] of apps.entries()) {
      const until = Date.now() + PULL_GAP_MS * 4;
      let shownAt = 0;
      while (!shownAt) {
        if (Date.now() > until) throw new Error(`"${text}" never showed in ${app.name}`);
        shownAt = await app.read(text);
        if (!shownAt) await sleep(100);
      }
      app.latencies.push(shownAt - sent[i]);
    }
  }

  console.log(`chat answer latency, ${answers} answers each, pull chain ${PULL_GAP_MS} ms`);
  const figures = {};
  for (const app of apps) {
    figures[app.name] = stats(app.latencies);
    const { median, min, max } = figures[app.name];
    console.log(
      `${app.name.padEnd(8)} median ${median.toFixed(0)} ms, min ${min} ms, max ${max} ms  [${app.latencies.join(' ')}]`,
    );
  }
  console.log(
    `host / chromium: median ${(figures.host.median / figures.chromium.median).toFixed(2)}, max ${(
      figures.host.max / figures.chromium.max
    ).toFixed(2)}`,
  );
  const within = Object.values(figures).every((f) => f.max <= PULL_GAP_MS + 1000);
  console.log(
    within
      ? `every answer on screen within one pull gap (+1 s for the pull itself)`
      : `an answer took longer than one pull gap + 1 s`,
  );
} finally {
  await browser?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
  await pageServer?.close();
  await suite.stop();
}
