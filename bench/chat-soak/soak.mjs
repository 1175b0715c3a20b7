// A chat left open in the host while the other member answers every few seconds. Compares the
// memory of every process the host runs (PSS) at the end with the first minute, and checks the
// pulls the service saw against the chain the page promises: one pull at a time, each started
// 3.5 s after the previous one ended.
// Usage (inside tools/with-keyring.sh): node bench/chat-soak/soak.mjs [--minutes 10] [--every 4]
import { readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { devJson } from '../../tests/e2e/devService.mjs';
import { hostSuite, signInBySms } from '../../tests/host-e2e/hostSuite.mjs';
import { childPids } from '../../tests/support/processes.mjs';

const PULL_GAP_MS = 3500;
const MEMBER = '1';
const PHONE = '13800000001';
const PEER = '2';
const PULL_LINE = 'member_chat/pull_support_messages';

const { values } = parseArgs({
  options: { minutes: { type: 'string', default: '10' }, every: { type: 'string', default: '4' } },
});
const minutes = Number(values.minutes);
const everyMs = Number(values.every) * 1000;
if (!(minutes >= 2) || !(everyMs >= 500))
  throw new Error('--minutes at least 2, --every at least 0.5');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function descendants(pid) {
  const all = [];
  for (const child of childPids(pid)) all.push(child, ...descendants(child));
  return all;
}

/** Proportional set size in KiB, summed over `pid` and everything it started. */
function pssKiB(pid) {
  let total = 0;
  for (const each of [pid, ...descendants(pid)]) {
    try {
      const rollup = readFileSync(`/proc/${each}/smaps_rollup`, 'utf8');
      total += Number(rollup.match(/^Pss:\s+(\d+)/m)?.[1] ?? 0);
    } catch {
      // ended between the listing and the read
    }
  }
  return total;
}

/** Times (ms since `origin`) at which pull lines showed up in the service's log. */
function pullWatcher(service, origin) {
  const times = [];
  let seen = 0;
  const timer = setInterval(() => {
    const lines = service.log().split('\n');
    const count = lines.filter((line) => line.includes(PULL_LINE)).length;
    for (; seen < count; seen++) times.push(Date.now() - origin);
  }, 50);
  return { times, stop: () => clearInterval(timer) };
}

const suite = hostSuite('chat-soak');
await suite.start();
try {
  const { session, pid } = await suite.launch();
  await signInBySms(session, PHONE);

  // A conversation of its own, so it is the newest one in the list.
  const opened = await devJson('POST', '/dev/chat/send', {
    from_member_id: PEER,
    to_member_id: MEMBER,
    message: 'soak start',
  });
  const key = opened.conversation_key;
  await session.execute(() => {
    location.hash = '#/messages';
  });
  await session.waitUntil(() => document.querySelector('.conversation-row'), {
    what: 'the conversations',
  });
  await session.execute(() => document.querySelector('.conversation-row').click());
  await session.waitUntil(
    () =>
      [...document.querySelectorAll('.chat-workspace .chat-row .chat-text')].some(
        (row) => row.textContent === 'soak start',
      ),
    { what: 'the soak conversation open' },
  );

  const origin = Date.now();
  const pulls = pullWatcher(suite.service, origin);
  const endAt = origin + minutes * 60_000;
  const latencies = [];
  let firstMinutePss = 0;
  let sent = 0;
  while (Date.now() < endAt) {
    const text = `answer ${++sent}`;
    const sentAt = Date.now();
    await devJson('POST', '/dev/chat/send', {
      from_member_id: PEER,
      to_member_id: MEMBER,
      conversation_key: key,
      message: text,
    });
    await session.waitUntil(
      (wanted) =>
        [...document.querySelectorAll('.chat-workspace .chat-row .chat-text')].some(
          (row) => row.textContent === wanted,
        ),
      { args: [text], limitMs: PULL_GAP_MS * 4, what: `"${text}" on screen` },
    );
    latencies.push(Date.now() - sentAt);
    if (!firstMinutePss && Date.now() - origin >= 60_000) firstMinutePss = pssKiB(pid);
    await sleep(Math.max(0, sentAt + everyMs - Date.now()));
  }
  const lastPss = pssKiB(pid);
  pulls.stop();

  const shown = await session.execute(() =>
    [...document.querySelectorAll('.chat-workspace .chat-row .chat-text')].map(
      (row) => row.textContent,
    ),
  );
  const answers = shown.filter((text) => text.startsWith('answer '));
  const inOrder = answers.every((text, i) => text === `answer ${i + 1}`);

  const gaps = pulls.times.slice(1).map((time, i) => time - pulls.times[i]);
  const elapsed = Date.now() - origin;
  const chainMost = Math.floor(elapsed / PULL_GAP_MS) + 1;
  const sorted = [...latencies].sort((a, b) => a - b);
  const ratio = lastPss / firstMinutePss;
  console.log(`soak: ${minutes} min, an answer every ${everyMs / 1000} s, ${sent} answers`);
  console.log(
    `answers on screen: ${answers.length}/${sent}, in order: ${inOrder}; latency ms median ${
      sorted[Math.floor(sorted.length / 2)]
    } max ${sorted.at(-1)}`,
  );
  console.log(
    `pulls: ${pulls.times.length} (the chain allows at most ${chainMost}); shortest gap ${Math.min(
      ...gaps,
    )} ms, longest ${Math.max(...gaps)} ms`,
  );
  console.log(
    `PSS of the host's processes: minute 1 ${(firstMinutePss / 1024).toFixed(1)} MiB, end ${(
      lastPss / 1024
    ).toFixed(1)} MiB, ratio ${ratio.toFixed(3)} (target at most 1.05)`,
  );
  // Log lines are seen within 50 ms; a gap well under the chain's means two pulls overlapped.
  const chainKept = pulls.times.length <= chainMost && Math.min(...gaps) >= PULL_GAP_MS - 200;
  const ok = chainKept && answers.length === sent && inOrder && ratio <= 1.05;
  console.log(ok ? 'soak: within targets' : 'soak: OUTSIDE targets');
  process.exitCode = ok ? 0 : 1;
} finally {
  await suite.stop();
}
