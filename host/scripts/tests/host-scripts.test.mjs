// The bridge and drag-region scripts, evaluated in jsdom as the web view would inject them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../../ui/package.json'));
const { JSDOM } = require('jsdom');

const bridgeSource = readFileSync(path.join(here, '../bridge.js'), 'utf8');
const dragSource = readFileSync(path.join(here, '../drag-region.js'), 'utf8');
const linkSource = readFileSync(path.join(here, '../link-interceptor.js'), 'utf8');

// A page with the message handler the host registers; `answer` plays the host.
function pageWithBridge(answer) {
  const dom = new JSDOM('<!doctype html><body></body>', { runScripts: 'outside-only' });
  const sent = [];
  dom.window.webkit = {
    messageHandlers: {
      vorlane: {
        postMessage(message) {
          sent.push(JSON.parse(message));
          return answer(JSON.parse(message));
        },
      },
    },
  };
  dom.window.eval(bridgeSource);
  return { window: dom.window, sent };
}

test('invoke resolves with the value and rejects with an Error carrying the host text', async () => {
  const { window, sent } = pageWithBridge(async ({ command }) =>
    command === 'load_auth_session'
      ? JSON.stringify({ ok: true, value: '{"token":"t"}' })
      : JSON.stringify({ ok: false, error: 'command not allowed: ' + command }),
  );
  const host = window.__VORLANE_HOST__;
  assert.equal(await host.invoke('load_auth_session', {}), '{"token":"t"}');
  await assert.rejects(host.invoke('clipboard_read_text', {}), (error) => {
    assert.ok(error instanceof window.Error || error instanceof Error);
    assert.equal(error.message, 'command not allowed: clipboard_read_text');
    return true;
  });
  assert.deepEqual(sent[0], { command: 'load_auth_session', args: {} });
});

test('invoke settles in every odd case', async () => {
  const { window } = pageWithBridge(async ({ command }) => {
    if (command === 'nothing') return JSON.stringify({ ok: true });
    if (command === 'broken') throw 'handler gone';
    return JSON.stringify({ ok: true, value: null });
  });
  const host = window.__VORLANE_HOST__;
  assert.equal(await host.invoke('nothing'), null);
  await assert.rejects(host.invoke('broken', {}), { message: 'handler gone' });
  const cyclic = {};
  cyclic.self = cyclic;
  await assert.rejects(host.invoke('load_auth_session', cyclic), /not JSON/);
});

test('a bare text answer resolves with the text after its mark, untouched', async () => {
  const replies = { piece: '$QUJDAA==', empty: '$', dollar: '$$1 {"ok":false}' };
  const { window } = pageWithBridge(async ({ command }) => replies[command]);
  const host = window.__VORLANE_HOST__;
  assert.equal(await host.invoke('piece', {}), 'QUJDAA==');
  assert.equal(await host.invoke('empty', {}), '');
  assert.equal(await host.invoke('dollar', {}), '$1 {"ok":false}');
});

test('the mark cannot be replaced by the page', () => {
  const { window } = pageWithBridge(async () => JSON.stringify({ ok: true, value: 1 }));
  const original = window.__VORLANE_HOST__;
  window.eval('try { window.__VORLANE_HOST__ = { invoke() {} }; } catch (e) {}');
  assert.equal(window.__VORLANE_HOST__, original);
  assert.ok(Object.isFrozen(original));
});

// WebView2's one message channel each way: calls go out numbered, answers come back numbered.
test('over a WebView2 channel each call is answered by the answer with its number', async () => {
  const dom = new JSDOM('<!doctype html><body></body>', { runScripts: 'outside-only' });
  const sent = [];
  const listeners = [];
  dom.window.chrome = {
    webview: {
      postMessage: (text) => sent.push(text),
      addEventListener: (type, listener) => type === 'message' && listeners.push(listener),
    },
  };
  dom.window.eval(bridgeSource);
  const host = dom.window.__VORLANE_HOST__;
  const answer = (data) => listeners.forEach((listener) => listener({ data }));

  const first = host.invoke('load_auth_session', {});
  const second = host.invoke('clipboard_read_text', {});
  assert.deepEqual(sent, [
    '1 {"command":"load_auth_session","args":{}}',
    '2 {"command":"clipboard_read_text","args":{}}',
  ]);
  answer('2 {"ok":false,"error":"command not allowed: clipboard_read_text"}');
  answer('7 $not ours');
  answer({ not: 'text' });
  answer('1 $stored session');
  answer('1 $a second answer is dropped');
  assert.equal(await first, 'stored session');
  await assert.rejects(second, { message: 'command not allowed: clipboard_read_text' });
});

test('outside the host there is no mark', () => {
  const dom = new JSDOM('<!doctype html><body></body>', { runScripts: 'outside-only' });
  dom.window.eval(bridgeSource);
  assert.equal(dom.window.__VORLANE_HOST__, undefined);
});

// A page with a drag strip; the host records the commands the script sends.
function pageWithStrip() {
  const dom = new JSDOM(
    `<!doctype html><body>
      <header class="window-drag-region" id="strip">
        <span id="brand">Vorlane</span>
        <button id="button"><svg id="icon"></svg></button>
        <a id="link" href="#/market">Market</a>
        <input id="field">
        <div role="button" id="role-button">x</div>
      </header>
      <main id="outside">page</main>
    </body>`,
    { runScripts: 'outside-only' },
  );
  const calls = [];
  dom.window.__VORLANE_HOST__ = {
    invoke(command) {
      calls.push(command);
      return Promise.resolve(null);
    },
  };
  dom.window.eval(dragSource);
  const { MouseEvent } = dom.window;
  const fire = (id, type, init = {}) => {
    const event = new MouseEvent(type, {
      bubbles: true,
      cancelable: true,
      button: 0,
      buttons: 1,
      detail: 1,
      ...init,
    });
    dom.window.document.getElementById(id).dispatchEvent(event);
    return event;
  };
  return { calls, fire };
}

test('a primary press and drag on the strip moves the window', () => {
  const { calls, fire } = pageWithStrip();
  const press = fire('strip', 'mousedown');
  assert.equal(press.defaultPrevented, true);
  fire('strip', 'mousemove');
  fire('strip', 'mousemove');
  assert.deepEqual(calls, ['window_start_dragging']);

  fire('brand', 'mousedown');
  fire('outside', 'mousemove');
  assert.deepEqual(calls, ['window_start_dragging', 'window_start_dragging']);
});

test('a double click on the strip toggles maximized', () => {
  const { calls, fire } = pageWithStrip();
  fire('strip', 'dblclick', { detail: 2 });
  fire('brand', 'dblclick', { detail: 2 });
  assert.deepEqual(calls, ['window_toggle_maximize', 'window_toggle_maximize']);
});

test('presses that keep their own behaviour', () => {
  const cases = [
    ['button', {}],
    ['icon', {}],
    ['link', {}],
    ['field', {}],
    ['role-button', {}],
    ['outside', {}],
    ['strip', { button: 2, buttons: 2 }],
    ['strip', { button: 1, buttons: 4 }],
  ];
  for (const [id, init] of cases) {
    const { calls, fire } = pageWithStrip();
    const press = fire(id, 'mousedown', init);
    fire(id, 'mousemove', init);
    fire(id, 'dblclick', { detail: 2, ...init });
    assert.deepEqual(calls, [], `${id} ${JSON.stringify(init)}`);
    assert.equal(press.defaultPrevented, false, id);
  }
});

test('a press released before moving does not move the window', () => {
  const { calls, fire } = pageWithStrip();
  fire('strip', 'mousedown');
  fire('strip', 'mouseup', { buttons: 0 });
  fire('strip', 'mousemove', { buttons: 0 });
  assert.deepEqual(calls, []);
});

test('inside a frame the scripts give no host and take no clicks', () => {
  const dom = new JSDOM('<!doctype html><body><iframe></iframe></body>', {
    runScripts: 'outside-only',
  });
  const frame = dom.window.document.querySelector('iframe').contentWindow;
  const sent = [];
  frame.chrome = {
    webview: { addEventListener() {}, postMessage: (message) => sent.push(message) },
  };
  frame.eval(bridgeSource);
  frame.eval(linkSource);
  frame.eval(dragSource);
  assert.equal(frame.__VORLANE_HOST__, undefined);

  const link = frame.document.createElement('a');
  link.href = 'https://example.com/';
  link.target = '_blank';
  frame.document.body.append(link);
  const click = new frame.MouseEvent('click', { bubbles: true, cancelable: true });
  link.dispatchEvent(click);
  assert.equal(click.defaultPrevented, false);
  assert.deepEqual(sent, []);
});
