import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// The host injects this file as it is; the test runs the very same text.
const interceptorSource = readFileSync(
  resolve(dirname(fileURLToPath(import.meta.url)), '../../host/scripts/link-interceptor.js'),
  'utf8',
);

type Anchor = { href?: string; target?: string };
type Click = Partial<
  Pick<MouseEventInit, 'button' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>
>;

interface Case {
  name: string;
  anchor: Anchor | null;
  click?: Click;
  inside?: 'child' | 'shadow';
  pageHandles?: boolean;
  opens: string | null;
}

const cases: Case[] = [
  {
    name: 'new-window https link',
    anchor: { href: 'https://example.com/a?b=1', target: '_blank' },
    opens: 'https://example.com/a?b=1',
  },
  {
    name: 'new-window http link',
    anchor: { href: 'http://example.com/', target: '_blank' },
    opens: 'http://example.com/',
  },
  { name: 'same-window link, plain click', anchor: { href: 'https://example.com/' }, opens: null },
  {
    name: 'same-window link with Ctrl',
    anchor: { href: 'https://example.com/' },
    click: { ctrlKey: true },
    opens: 'https://example.com/',
  },
  {
    name: 'same-window link with Shift',
    anchor: { href: 'https://example.com/' },
    click: { shiftKey: true },
    opens: 'https://example.com/',
  },
  {
    name: 'new-window link with Alt',
    anchor: { href: 'https://example.com/', target: '_blank' },
    click: { altKey: true },
    opens: null,
  },
  {
    name: 'new-window link with Meta',
    anchor: { href: 'https://example.com/', target: '_blank' },
    click: { metaKey: true },
    opens: null,
  },
  {
    name: 'middle button',
    anchor: { href: 'https://example.com/', target: '_blank' },
    click: { button: 1 },
    opens: null,
  },
  {
    name: 'secondary button',
    anchor: { href: 'https://example.com/', target: '_blank' },
    click: { button: 2 },
    opens: null,
  },
  {
    name: 'mailto in a new-window anchor',
    anchor: { href: 'mailto:help@example.com', target: '_blank' },
    opens: 'mailto:help@example.com',
  },
  {
    name: 'tel with Ctrl',
    anchor: { href: 'tel:+8643312345678' },
    click: { ctrlKey: true },
    opens: 'tel:+8643312345678',
  },
  {
    name: 'ftp left to the page',
    anchor: { href: 'ftp://example.com/file', target: '_blank' },
    opens: null,
  },
  {
    name: 'javascript left to the page',
    anchor: { href: 'javascript:void(0)', target: '_blank' },
    opens: null,
  },
  {
    name: 'file left to the page',
    anchor: { href: 'file:///etc/passwd', target: '_blank' },
    opens: null,
  },
  { name: 'anchor without address', anchor: { target: '_blank' }, opens: null },
  { name: 'no anchor at all', anchor: null, opens: null },
  {
    name: 'click on an element inside the anchor',
    anchor: { href: 'https://example.com/in', target: '_blank' },
    inside: 'child',
    opens: 'https://example.com/in',
  },
  {
    name: 'anchor inside a shadow root',
    anchor: { href: 'https://example.com/shadow', target: '_blank' },
    inside: 'shadow',
    opens: 'https://example.com/shadow',
  },
  {
    name: 'click the page already handled',
    anchor: { href: 'https://example.com/', target: '_blank' },
    pageHandles: true,
    opens: null,
  },
];

function build(entry: Case): HTMLElement {
  const host = document.createElement('div');
  document.body.append(host);
  const root: ParentNode = entry.inside === 'shadow' ? host.attachShadow({ mode: 'open' }) : host;
  if (!entry.anchor) {
    const plain = document.createElement('span');
    root.append(plain);
    return plain;
  }
  const anchor = document.createElement('a');
  if (entry.anchor.href !== undefined) anchor.setAttribute('href', entry.anchor.href);
  if (entry.anchor.target !== undefined) anchor.setAttribute('target', entry.anchor.target);
  root.append(anchor);
  if (entry.pageHandles) anchor.addEventListener('click', (event) => event.preventDefault());
  if (!entry.inside) return anchor;
  const label = document.createElement('span');
  label.textContent = 'label';
  anchor.append(label);
  return label;
}

describe('link-click interceptor', () => {
  let preventedByInterceptor = false;

  beforeAll(() => {
    new Function(interceptorSource)();
    // Runs after the interceptor: records its verdict, then keeps jsdom from navigating.
    window.addEventListener('click', (event) => {
      preventedByInterceptor = event.defaultPrevented;
      event.preventDefault();
    });
  });

  beforeEach(() => {
    document.body.innerHTML = '';
    preventedByInterceptor = false;
  });

  it.each(cases)('$name', (entry) => {
    const invoke = vi.fn(() => Promise.resolve(null));
    window.__VORLANE_HOST__ = { invoke } as unknown as typeof window.__VORLANE_HOST__;
    const target = build(entry);

    target.dispatchEvent(
      new MouseEvent('click', {
        bubbles: true,
        composed: true,
        cancelable: true,
        button: 0,
        ...entry.click,
      }),
    );

    if (entry.opens === null) {
      expect(invoke).not.toHaveBeenCalled();
      if (!entry.pageHandles) expect(preventedByInterceptor).toBe(false);
    } else {
      expect(invoke).toHaveBeenCalledTimes(1);
      expect(invoke).toHaveBeenCalledWith('opener_open_url', { url: entry.opens });
      expect(preventedByInterceptor).toBe(true);
    }
  });

  it('swallows a refusal from the host', async () => {
    const invoke = vi.fn(() => Promise.reject(new Error('refused')));
    window.__VORLANE_HOST__ = { invoke } as unknown as typeof window.__VORLANE_HOST__;
    const anchor = build({
      name: '',
      anchor: { href: 'https://example.com/', target: '_blank' },
      opens: null,
    });
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    anchor.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    process.off('unhandledRejection', unhandled);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(unhandled).not.toHaveBeenCalled();
  });
});
