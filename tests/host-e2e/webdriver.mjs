// A small W3C WebDriver client over plain HTTP for WebKitWebDriver, which drives the
// automation variant of the host (WebKitGTK has no Playwright channel).
import { spawn } from 'node:child_process';
import { freePort, stopChild, waitFor } from '../support/processes.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(
      `${method} ${path} answered ${status}: ${value?.error ?? ''} ${value?.message ?? ''}`.trim(),
    );
    this.error = value?.error;
  }
}

async function call(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let json = null;
  try {
    json = JSON.parse(text);
  } catch {
    // a non-JSON answer is reported below with its status
  }
  if (!response.ok)
    throw new WebDriverError(method, path, response.status, json?.value ?? { message: text });
  return json?.value ?? null;
}

/** One browsing session: the host process started by the driver, and its window. */
class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  #call(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }

  /** Runs `fn` (a function, or its source text) in the page with `args`; resolves with its value. */
  execute(fn, ...args) {
    const body = typeof fn === 'function' ? `return (${fn}).apply(null, arguments);` : fn;
    return this.#call('POST', '/execute/sync', { script: body, args });
  }

  /** Like `execute`, but `fn` returns a promise that the page settles. */
  executeAsync(fn, ...args) {
    const body =
      `const done = arguments[arguments.length - 1];` +
      `Promise.resolve().then(() => (${fn}).apply(null, Array.from(arguments).slice(0, -1)))` +
      `.then((value) => done({ value }), (error) => done({ error: String(error && error.message || error) }));`;
    return this.#call('POST', '/execute/async', { script: body, args }).then((reply) => {
      if (reply?.error) throw new Error(`page script failed: ${reply.error}`);
      return reply?.value;
    });
  }

  async setScriptTimeout(ms) {
    await this.#call('POST', '/timeouts', { script: ms });
  }

  async find(selector) {
    const value = await this.#call('POST', '/element', { using: 'css selector', value: selector });
    return value[ELEMENT];
  }

  async findAll(selector) {
    const values = await this.#call('POST', '/elements', {
      using: 'css selector',
      value: selector,
    });
    return values.map((value) => value[ELEMENT]);
  }

  // Debian's WebKitWebDriver comes from the GTK 3 build of WebKit, so the GTK 4 library the
  // host uses answers pointer and key simulation with "unsupported operation". Clicks and
  // typing are therefore the page's own DOM events, sent through the driver into the window.
  /** Clicks once the element is shown and enabled (a slow page may still be updating it). */
  async click(element, { limitMs = 15_000 } = {}) {
    await waitFor(
      () =>
        this.execute(
          (el) => {
            el.scrollIntoView({ block: 'center' });
            const box = el.getBoundingClientRect();
            if (!box.width || !box.height || el.disabled) return false;
            el.click();
            return true;
          },
          { [ELEMENT]: element },
        ),
      { limitMs, what: 'the element to be shown and enabled for a click' },
    );
  }

  async type(element, text) {
    await this.execute(
      (el, value) => {
        el.focus();
        // The prototype's setter, so frameworks that wrap `value` still see the change.
        const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;
        setter.call(el, value);
        el.dispatchEvent(new Event('input', { bubbles: true }));
        el.dispatchEvent(new Event('change', { bubbles: true }));
      },
      { [ELEMENT]: element },
      text,
    );
  }

  /** Chooses files in a file input through the driver (its send keys: the paths, one a line). */
  async chooseFiles(element, paths) {
    await this.#call('POST', `/element/${element}/value`, { text: paths.join('\n') });
  }

  title() {
    return this.#call('GET', '/title');
  }

  screenshot() {
    return this.#call('GET', '/screenshot');
  }

  async end() {
    try {
      await this.#call('DELETE', '');
    } catch {
      // the browser may already be gone with its window
    }
  }

  /** Polls `fn` in the page until it returns a truthy value; resolves with that value. */
  waitUntil(fn, { limitMs = 60_000, what = 'a page condition', args = [] } = {}) {
    return waitFor(
      async () => {
        try {
          return await this.execute(fn, ...args);
        } catch (error) {
          // The document may be between loads; only script errors of our own matter.
          if (error.error === 'javascript error') throw error;
          return null;
        }
      },
      { limitMs, what },
    );
  }
}

/** Starts WebKitWebDriver on a free port with `env` (which the host inherits). */
export async function startDriver(env) {
  const port = await freePort();
  const driver = process.env.VORLANE_WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';
  const child = spawn(driver, [`--port=${port}`], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  child.stdout.setEncoding('utf8').on('data', (chunk) => (log += chunk));
  child.stderr.setEncoding('utf8').on('data', (chunk) => (log += chunk));
  const base = `http://127.0.0.1:${port}`;
  await waitFor(
    async () => {
      if (child.exitCode !== null)
        throw new Error(`WebKitWebDriver exited (${child.exitCode}):\n${log}`);
      try {
        return (await call(base, 'GET', '/status'))?.ready;
      } catch {
        return false;
      }
    },
    { limitMs: 30_000, what: 'WebKitWebDriver to listen' },
  );
  return {
    child,
    log: () => log,
    /** Starts `binary` as the browser and answers its session once the window is driven. */
    async newSession(binary, args = []) {
      const value = await call(base, 'POST', '/session', {
        capabilities: {
          alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } },
        },
      });
      return new Session(base, value.sessionId);
    },
    stop: () => stopChild(child),
  };
}
