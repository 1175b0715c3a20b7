// The whole app for a long while: the host's real window (test variant, Xvfb, its own dev
// service) driven through every view in turn, both languages, while the memory (PSS), open file
// descriptors and threads of every process it runs are sampled each minute. Compares the end
// with the sample after the settling minutes and counts the error lines of the host's log.
// Usage (inside tools/with-keyring.sh):
//   node bench/app-soak/soak.mjs [--minutes 60] [--settle 10] [--out FILE]
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { devJson } from '../../tests/e2e/devService.mjs';
import { build, hostSuite, signInBySms } from '../../tests/host-e2e/hostSuite.mjs';
import { isAlive, within } from '../../tests/support/processes.mjs';
import { catalogue } from './catalogue.mjs';
import { sample } from './processes.mjs';
import { runRound, VIEW_NAMES } from './views.mjs';

const MEMBER = '1';
const PHONE = '13800000001';
const PEER = '2';
const MINUTE = 60_000;
// The newest page of a conversation the page loads (its full pull).
const HISTORY = 160;
const TARGET = 1.05;
const APP_FOLDER = 'com.vorlane.desktop';
// The log's lines read "<UTC time> <LEVEL> <text>"; the levels are INFO, WARN and ERROR.
const ERROR_LINE = /^\S+ ERROR /;
const WARNING_LINE = /^\S+ WARN /;

const { values } = parseArgs({
  options: {
    minutes: { type: 'string', default: '60' },
    settle: { type: 'string' },
    out: { type: 'string' },
  },
});
const minutes = Number(values.minutes);
if (!(Number.isInteger(minutes) && minutes >= 2))
  throw new Error('--minutes: a whole number, at least 2');
const settle = Number(values.settle ?? Math.min(10, Math.floor(minutes / 2)));
if (!(Number.isInteger(settle) && settle >= 0 && settle < minutes))
  throw new Error('--settle: whole minutes before the end');
const folder = path.join(build, 'bench', 'app-soak');
mkdirSync(folder, { recursive: true });
const stamp = new Date().toISOString().replace(/[:.]/g, '-');
const outFile = path.resolve(values.out ?? path.join(folder, `soak-${stamp}.json`));

// The host writes its log under its own state folder, read at the end.
const stateHome = mkdtempSync(path.join(os.tmpdir(), 'vorlane-soak-state-'));
process.env.XDG_STATE_HOME = stateHome;
const logFile = path.join(stateHome, APP_FOLDER, 'vorlane.log');

const mib = (kib) => (kib / 1024).toFixed(1);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)] ?? 0;

function logLines() {
  // The capped log keeps one older file beside it.
  return [`${logFile}.1`, logFile]
    .filter((file) => existsSync(file))
    .flatMap((file) => readFileSync(file, 'utf8').split('\n').filter(Boolean));
}

/** PSS, descriptors and threads summed per process name, for seeing which process grows. */
function byName(taken) {
  const names = new Map();
  for (const p of [...taken.app.each, ...taken.daemons.each]) {
    const entry = names.get(p.name) ?? { count: 0, pssKiB: 0, fds: 0, threads: 0 };
    entry.count += 1;
    entry.pssKiB += p.pssKiB;
    entry.fds += p.fds;
    entry.threads += p.threads;
    names.set(p.name, entry);
  }
  return names;
}

async function keepScreenshot(session, name) {
  try {
    const file = path.join(folder, `failed-${stamp}-${name}.png`);
    writeFileSync(
      file,
      Buffer.from(await within(session.screenshot(), 15_000, 'a screenshot'), 'base64'),
    );
    return file;
  } catch (error) {
    console.log(`no screenshot: ${error.message ?? error}`);
    return '';
  }
}

const suite = hostSuite('app-soak');
await suite.start();
let exitCode = 1;
try {
  const { session, pid } = await suite.launch();
  await signInBySms(session, PHONE);
  const opened = await devJson('POST', '/dev/chat/send', {
    from_member_id: PEER,
    to_member_id: MEMBER,
    message: 'history 0',
  });
  // A full page of history first, so the open chat holds as many messages at the end as after
  // the settling minutes (the page loads the newest page of a conversation).
  for (let n = 1; n < HISTORY; n++) {
    const [from, to] = n % 2 ? [MEMBER, PEER] : [PEER, MEMBER];
    await devJson('POST', '/dev/chat/send', {
      from_member_id: from,
      to_member_id: to,
      conversation_key: opened.conversation_key,
      message: `history ${n}`,
    });
  }
  await devJson('POST', '/dev/chat/send', {
    from_member_id: PEER,
    to_member_id: MEMBER,
    conversation_key: opened.conversation_key,
    message: 'soak start',
  });

  const ctx = {
    session,
    round: 0,
    locale: 'zh-Hans',
    text: catalogue('zh-Hans'),
    state: {
      member: MEMBER,
      product: '',
      chat: { key: opened.conversation_key, peer: PEER, last: 'soak start' },
    },
  };
  const views = new Map(VIEW_NAMES.map((name) => [name, { asked: 0, answered: 0, ms: [] }]));
  const failures = [];
  const samples = [];
  const origin = Date.now();
  const endAt = origin + minutes * MINUTE;

  const takeSample = (minute) => {
    const taken = sample(pid);
    const answered = [...views.values()].reduce((sum, v) => sum + v.answered, 0);
    const asked = [...views.values()].reduce((sum, v) => sum + v.asked, 0);
    const errorLines = logLines().filter((line) => ERROR_LINE.test(line)).length;
    const row = {
      minute,
      at: new Date().toISOString(),
      pssKiB: taken.pssKiB,
      appPssKiB: taken.app.pssKiB,
      fds: taken.fds,
      threads: taken.threads,
      processes: taken.app.each.length + taken.daemons.each.length,
      rounds: ctx.round,
      answered,
      asked,
      errorLines,
      load: os.loadavg()[0],
      byName: Object.fromEntries(byName(taken)),
    };
    samples.push(row);
    console.log(
      `minute ${String(minute).padStart(2)}: PSS ${mib(row.pssKiB)} MiB (app ${mib(
        row.appPssKiB,
      )}), fds ${row.fds}, threads ${row.threads}, processes ${row.processes}; rounds ${
        row.rounds
      }, views ${answered}/${asked}; log errors ${errorLines}; load ${row.load.toFixed(1)}`,
    );
  };
  takeSample(0);
  let nextMinute = 1;
  const sampler = setInterval(() => {
    while (nextMinute <= minutes && Date.now() >= origin + nextMinute * MINUTE)
      takeSample(nextMinute++);
  }, 250);

  let hostEnded = false;
  while (Date.now() < endAt) {
    if (!isAlive(pid)) {
      hostEnded = true;
      break;
    }
    ctx.round += 1;
    await runRound(
      ctx,
      endAt,
      (name, ok, ms, note) => {
        const view = views.get(name);
        view.asked += 1;
        if (ok) {
          view.answered += 1;
          view.ms.push(ms);
        } else {
          failures.push({ round: ctx.round, view: name, ms, note });
          console.log(`round ${ctx.round}: ${name} FAILED after ${ms} ms: ${note}`);
        }
      },
      async (name) => {
        if (failures.length <= 10)
          failures.at(-1).screenshot = await keepScreenshot(session, `${ctx.round}-${name}`);
      },
    );
  }
  while (nextMinute <= minutes && !hostEnded) {
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  clearInterval(sampler);

  // The figures.
  const base = samples.find((row) => row.minute === settle) ?? samples[0];
  const last = samples.at(-1);
  const ratio = (key) => last[key] / base[key];
  console.log(
    `\nsoak: ${minutes} min, ${ctx.round} rounds of ${VIEW_NAMES.length} views, ` +
      `baseline minute ${base.minute}, last minute ${last.minute}`,
  );
  console.log(
    '| minute | PSS MiB (app) | fds | threads | processes | rounds | views | log errors | load |',
  );
  console.log('|---|---|---|---|---|---|---|---|---|');
  for (const row of samples) {
    console.log(
      `| ${row.minute} | ${mib(row.pssKiB)} (${mib(row.appPssKiB)}) | ${row.fds} | ${
        row.threads
      } | ${row.processes} | ${row.rounds} | ${row.answered}/${row.asked} | ${
        row.errorLines
      } | ${row.load.toFixed(1)} |`,
    );
  }
  const pssRatio = ratio('pssKiB');
  const fdsRatio = ratio('fds');
  console.log(
    `PSS minute ${base.minute} ${mib(base.pssKiB)} MiB → minute ${last.minute} ${mib(
      last.pssKiB,
    )} MiB: ${pssRatio.toFixed(3)} (app alone ${ratio('appPssKiB').toFixed(3)}; target at most ${TARGET})`,
  );
  console.log(
    `fds ${base.fds} → ${last.fds}: ${fdsRatio.toFixed(3)} (target at most ${TARGET}); threads ${
      base.threads
    } → ${last.threads}: ${ratio('threads').toFixed(3)}`,
  );
  // The same against a single sample's noise (a view's images or dialog in memory at that moment):
  // the median of the five minutes after the baseline against the median of the last five.
  const after = samples.filter((row) => row.minute >= base.minute).slice(0, 5);
  const end = samples.slice(-5);
  const medianRatio = (key) =>
    median(end.map((row) => row[key])) / median(after.map((row) => row[key]));
  console.log(
    `medians of five samples, minutes ${after[0].minute}–${after.at(-1).minute} against ${
      end[0].minute
    }–${end.at(-1).minute}: PSS ${medianRatio('pssKiB').toFixed(3)}, fds ${medianRatio(
      'fds',
    ).toFixed(3)}, threads ${medianRatio('threads').toFixed(3)}`,
  );
  console.log('per process (name ×count): PSS MiB, fds, threads at the baseline → at the end');
  for (const [name, end] of Object.entries(last.byName)) {
    const start = base.byName[name] ?? { count: 0, pssKiB: 0, fds: 0, threads: 0 };
    console.log(
      `  ${name} ×${start.count}→${end.count}: ${mib(start.pssKiB)} → ${mib(end.pssKiB)} MiB ` +
        `(${(end.pssKiB - start.pssKiB) / 1024 >= 0 ? '+' : ''}${mib(end.pssKiB - start.pssKiB)}), ` +
        `fds ${start.fds} → ${end.fds}, threads ${start.threads} → ${end.threads}`,
    );
  }
  let allAnswered = !hostEnded;
  for (const [name, view] of views) {
    if (view.answered !== view.asked || view.asked === 0) allAnswered = false;
    console.log(
      `  view ${name}: answered ${view.answered}/${view.asked}, median ${median(view.ms)} ms, ` +
        `max ${Math.max(0, ...view.ms)} ms`,
    );
  }
  if (hostEnded) console.log('the host ENDED during the soak');
  const lines = logLines();
  const errors = lines.filter((line) => ERROR_LINE.test(line));
  const warnings = lines.filter((line) => WARNING_LINE.test(line));
  const logSeen = lines.length > 0;
  console.log(
    logSeen
      ? `host log ${logFile}: ${lines.length} lines, ${errors.length} at error level, ${warnings.length} warnings`
      : `host log ${logFile}: not written (not available in this build)`,
  );
  for (const line of [...errors, ...warnings].slice(0, 20)) console.log(`  ${line}`);

  const ok =
    allAnswered && pssRatio <= TARGET && fdsRatio <= TARGET && (!logSeen || errors.length === 0);
  console.log(ok ? 'soak: within targets' : 'soak: OUTSIDE targets');
  writeFileSync(
    outFile,
    JSON.stringify(
      {
        minutes,
        settle,
        rounds: ctx.round,
        views: Object.fromEntries(views),
        failures,
        samples,
        log: { file: logFile, lines: lines.length, errors, warnings },
        hostEnded,
      },
      null,
      1,
    ),
  );
  console.log(`figures: ${outFile}`);
  exitCode = ok ? 0 : 1;
} finally {
  await suite.stop();
  rmSync(stateHome, { recursive: true, force: true });
}
process.exitCode = exitCode;
