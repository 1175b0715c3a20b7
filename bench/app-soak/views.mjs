// One round of the soak: every view in turn, each checked the way a person would see it (its
// cards and texts inside the window, in the language the window shows), with the steps a person
// takes between them. Each view resolves with a short note of what it showed.
import { devJson } from '../../tests/e2e/devService.mjs';
import { catalogue, LOCALES } from './catalogue.mjs';

const PULL_GAP_MS = 3500;
const NAV = ['home', 'community', 'mall', 'messages', 'profile'];
const TOOLS = ['balance', 'points', 'vouchers', 'favorites', 'friends'];
const SETTINGS = [
  'preferences',
  'notifications',
  'addresses',
  'terms',
  'blocks',
  'reports',
  'support',
];

// Page-side helpers put before every check: whether a person sees an element (a box, inside the
// window and inside every box that clips it, not hidden) and the seen texts of a selector.
const PAGE_HELPERS = `
const shown = (el) => {
  if (!el) return false;
  const box = el.getBoundingClientRect();
  if (box.width < 1 || box.height < 1) return false;
  if (box.bottom <= 0 || box.top >= innerHeight || box.right <= 0 || box.left >= innerWidth) return false;
  for (let up = el.parentElement; up; up = up.parentElement) {
    const style = getComputedStyle(up);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const area = up.getBoundingClientRect();
    if (box.bottom <= area.top || box.top >= area.bottom || box.right <= area.left || box.left >= area.right) return false;
  }
  const style = getComputedStyle(el);
  return style.visibility !== 'hidden' && Number(style.opacity) > 0;
};
const seen = (selector) =>
  [...document.querySelectorAll(selector)].filter(shown).map((el) => el.textContent.trim()).filter(Boolean);
const seenOne = (selector) => seen(selector)[0] ?? '';
const imagesSettled = (selector) =>
  [...document.querySelectorAll(selector)].filter(shown).every((img) => img.complete && img.naturalWidth > 0);
`;

/** Waits until `check` (run in the page with the helpers above) gives a truthy value. */
function look(session, check, what, { args = [], limitMs = 60_000 } = {}) {
  return session.waitUntil(`${PAGE_HELPERS}\nreturn (${check}).apply(null, arguments);`, {
    args,
    limitMs,
    what,
  });
}

async function clickNav(session, key) {
  await session.click(await session.find(`a.nav-link[data-nav="${key}"]`));
}

const go = (session, hash) =>
  session.execute((next) => {
    location.hash = next;
  }, hash);

// Each view: (ctx) => note. ctx: { session, round, locale, text, state }.
const VIEWS = {
  async market({ session, text }) {
    await clickNav(session, 'home');
    const labels = NAV.map((key) => [key, text(`nav.${key}`)]);
    const first = await look(
      session,
      (wanted) => {
        const nav = wanted.filter(
          ([key, label]) => seenOne(`a.nav-link[data-nav="${key}"] .nav-label`) !== label,
        );
        if (nav.length) return null;
        const titles = seen('.item-list .market-card .market-card-title');
        if (titles.length < 2 || !imagesSettled('.item-list .market-card img')) return null;
        return document.querySelectorAll('.item-list .market-card').length;
      },
      'the market cards and the sidebar in the current language',
      { args: [labels] },
    );
    await session.execute(() => {
      const area = document.querySelector('.market-list-pane .market-list-area');
      area.scrollTo(0, area.scrollHeight);
    });
    const all = await look(
      session,
      (n) => {
        const count = document.querySelectorAll('.item-list .market-card').length;
        return count > n && seen('.item-list .market-card .market-card-title').length > 0
          ? count
          : null;
      },
      'the next page of market cards',
      { args: [first] },
    );
    return `${first} → ${all} cards`;
  },

  async item({ session, round }) {
    await session.execute(() =>
      document.querySelector('.market-list-pane .market-list-area').scrollTo(0, 0),
    );
    const cards = await session.findAll('.item-list .market-card');
    const n = round % Math.min(cards.length, 8);
    const title = await session.execute(
      (i) =>
        document
          .querySelectorAll('.item-list .market-card')
          [i].querySelector('.market-card-title')
          .textContent.trim(),
      n,
    );
    await session.click(cards[n]);
    await look(
      session,
      (wanted) =>
        !document.querySelector('.market-detail-pane[aria-busy="true"]') &&
        seenOne('.market-detail-pane .market-detail-title') === wanted &&
        imagesSettled('.market-detail-pane img'),
      `the detail of "${title}"`,
      { args: [title] },
    );
    return title;
  },

  async community({ session }) {
    await clickNav(session, 'community');
    const count = await look(
      session,
      () => {
        const titles = seen('.feed-list .post-card .post-card-title');
        return titles.length >= 2 &&
          !document.querySelector('.community-detail-pane[aria-busy="true"]') &&
          seenOne('.community-detail-pane .detail-title')
          ? document.querySelectorAll('.feed-list .post-card').length
          : null;
      },
      'the feed cards and the first post',
    );
    return `${count} posts`;
  },

  async post({ session, round }) {
    const cards = await session.findAll('.feed-list .post-card');
    const n = 1 + (round % Math.min(cards.length - 1, 8));
    const { id, title } = await session.execute((i) => {
      const card = document.querySelectorAll('.feed-list .post-card')[i];
      return { id: card.dataset.postId, title: card.querySelector('.post-card-title').textContent };
    }, n);
    await session.click(cards[n]);
    await look(
      session,
      (postId, wanted) =>
        document.querySelector('.post-card.selected')?.dataset.postId === postId &&
        !document.querySelector('.community-detail-pane[aria-busy="true"]') &&
        document.querySelector('.post-detail')?.dataset.postId === postId &&
        seenOne('.community-detail-pane .detail-title') === wanted.trim() &&
        seen('.community-detail-pane .detail-body, .community-detail-pane .comment-count').length,
      `the post "${title.trim()}"`,
      { args: [id, title] },
    );
    return title.trim();
  },

  async mall({ session }) {
    await clickNav(session, 'mall');
    const count = await look(
      session,
      () =>
        seen('.mall-grid .mall-card .mall-card-title').length >= 4 &&
        seenOne('.mall-detail .mall-detail-title')
          ? document.querySelectorAll('.mall-grid .mall-card').length
          : null,
      'the products and the first product',
    );
    return `${count} products`;
  },

  async cart({ session, round, state }) {
    // The first product in stock from a card that moves on each round.
    const cards = await session.findAll('.mall-grid .mall-card');
    let product = '';
    for (let k = 0; !product && k < cards.length; k++) {
      const n = (round + k) % cards.length;
      const title = await session.execute(
        (i) =>
          document
            .querySelectorAll('.mall-grid .mall-card')
            [i].querySelector('.mall-card-title')
            .textContent.trim(),
        n,
      );
      await session.click((await session.findAll('.mall-grid .mall-card'))[n]);
      const buyable = await look(
        session,
        (wanted) =>
          seenOne('.mall-detail .mall-detail-title') === wanted && {
            inStock: !document.querySelector('.mall-detail .brand-button').disabled,
          },
        `the detail of "${title}"`,
        { args: [title] },
      );
      if (buyable.inStock) product = title;
    }
    if (!product) throw new Error('no product in stock among the first cards');
    const before = await session.execute(() =>
      Number(document.querySelector('.mall-badge')?.textContent.trim() || 0),
    );
    await session.click(await session.find('.mall-detail .mall-secondary-button'));
    await look(
      session,
      (count) => seenOne('.mall-badge') === String(count),
      `the cart badge at ${before + 1}`,
      { args: [before + 1] },
    );
    await session.click((await session.findAll('.mall-tabs .mall-tab'))[1]);
    await look(
      session,
      (wanted) => seen('.mall-cart-line .mall-cart-title').includes(wanted),
      `"${product}" in the cart`,
      { args: [product] },
    );
    state.product = product;
    return product;
  },

  async checkout({ session, text, state }) {
    if (!state.product) throw new Error('nothing was put in the cart this round');
    await session.click(await session.find('.mall-cart-footer .brand-button'));
    const total = await look(
      session,
      () => !document.querySelector('.checkout-place')?.disabled && seenOne('.checkout-total'),
      'the amounts of the order',
    );
    await session.click(await session.find('.checkout-place'));
    const qr = await look(
      session,
      (title) => {
        const img = document.querySelector('.checkout-dialog img.checkout-qr');
        if (!shown(img) || !img.complete || img.naturalWidth === 0) return null;
        return seenOne('.checkout-dialog header h2') === title ? img.dataset.qrContent : null;
      },
      'the payment QR code',
      { args: [text('mall.paymentTitle')] },
    );
    // The mobile app pays the code (the simulator's path), then the window checks.
    await devJson('POST', '/dev/pay', { qr, member_id: state.member });
    await session.click(await session.find('.checkout-check'));
    await look(
      session,
      (empty) =>
        !document.querySelector('.checkout-dialog') &&
        seen('.mall-cart-pane').join().includes(empty),
      'the dialog closed and the cart empty',
      { args: [text('mall.emptyCart')] },
    );
    return `paid ${total}`;
  },

  async orders({ session, state }) {
    await go(session, '#/orders?state=2');
    await look(
      session,
      (wanted) =>
        seenOne('.orders-tab.active') &&
        [...document.querySelectorAll('.order-card')]
          .slice(0, 1)
          .filter(shown)
          .some((card) =>
            [...card.querySelectorAll('.order-item-title')].some(
              (title) => title.textContent.trim() === wanted,
            ),
          ),
      `the paid order of "${state.product}" first`,
      { args: [state.product] },
    );
    return state.product;
  },

  async messages({ session, round, state }) {
    await clickNav(session, 'messages');
    await look(session, () => seen('.conversation-row').length > 0, 'the conversations');
    // The soak's conversation: its row shows the last message of the chain.
    const row = await look(
      session,
      (last) =>
        1 +
        [...document.querySelectorAll('.conversation-row')].findIndex(
          (el) => shown(el) && el.textContent.includes(last),
        ),
      `the conversation showing "${state.chat.last}"`,
      { args: [state.chat.last] },
    );
    await session.click((await session.findAll('.conversation-row'))[row - 1]);
    await look(
      session,
      (last) => seen('.chat-workspace .chat-row .chat-text').includes(last),
      'the conversation open at its last message',
      { args: [state.chat.last] },
    );
    const mine = `soak ${round} ${Date.now() % 100000}`;
    await session.type(await session.find('.chat-workspace textarea'), mine);
    await session.click(await session.find('.chat-workspace .chat-send'));
    await look(
      session,
      (wanted) =>
        seen('.chat-row.own .chat-text').includes(wanted) &&
        document.querySelector('.chat-workspace textarea').value === '',
      'the sent message, and the field emptied',
      { args: [mine] },
    );
    const answer = `answer ${round} ${Date.now() % 100000}`;
    const sentAt = Date.now();
    await devJson('POST', '/dev/chat/send', {
      from_member_id: state.chat.peer,
      to_member_id: state.member,
      conversation_key: state.chat.key,
      message: answer,
    });
    await look(
      session,
      (wanted) => seen('.chat-row:not(.own) .chat-text').includes(wanted),
      'the answer on screen',
      { args: [answer], limitMs: PULL_GAP_MS * 4 },
    );
    state.chat.last = answer;
    return `answer after ${Date.now() - sentAt} ms`;
  },

  async profile({ session }) {
    await clickNav(session, 'profile');
    const name = await look(
      session,
      (modes) =>
        modes.every((mode) => seenOne(`.counter[data-mode="${mode}"] .counter-value`)) &&
        seenOne('.profile-card .profile-name'),
      'the profile card and its counters',
      { args: [TOOLS] },
    );
    return name;
  },

  async memberTools({ session, text }) {
    const shownModes = [];
    for (const mode of TOOLS) {
      await session.click(await session.find(`.counter[data-mode="${mode}"]`));
      await look(
        session,
        (wanted, title) =>
          document.querySelector(`.member-tools-dialog[data-mode="${wanted}"]`) &&
          !document.querySelector('.tools-loading') &&
          !document.querySelector('.tools-error') &&
          seenOne('.member-tools-dialog h2') === title &&
          seen('.member-tools-dialog .tools-pane').length > 0,
        `the ${mode} tools`,
        { args: [mode, text(`memberTools.${mode}Title`)] },
      );
      await session.click(await session.find('.member-tools-dialog .tools-close'));
      await look(
        session,
        () => !document.querySelector('.member-tools-dialog'),
        'the tools closed',
      );
      shownModes.push(mode);
    }
    return shownModes.join(' ');
  },

  async settings(ctx) {
    const { session, text } = ctx;
    for (const section of SETTINGS) {
      await go(session, `#/profile/settings/${section}`);
      await look(
        session,
        (heading) =>
          seenOne('.settings-panel h2') === heading &&
          !document.querySelector('.settings-loading') &&
          !document.querySelector('.settings-error') &&
          seen('.settings-panel').join().length > heading.length,
        `the settings section "${text(`settingsMenu.${section}`)}"`,
        { args: [text(`settingsMenu.${section}`)] },
      );
    }
    // The other language for the next round, chosen as a person chooses it.
    const next = LOCALES[(LOCALES.indexOf(ctx.locale) + 1) % LOCALES.length];
    const nextText = catalogue(next);
    await go(session, '#/profile/settings/preferences');
    await look(session, (heading) => seenOne('.settings-panel h2') === heading, 'the preferences', {
      args: [text('settingsMenu.preferences')],
    });
    await session.type(await session.find('select[name="locale"]'), next);
    await look(
      session,
      (lang, heading, community) =>
        document.documentElement.lang === lang &&
        seenOne('.settings-panel h2') === heading &&
        seenOne('a.nav-link[data-nav="community"] .nav-label') === community,
      `the window in ${next}`,
      { args: [next, nextText('settingsMenu.preferences'), nextText('nav.community')] },
    );
    ctx.locale = next;
    ctx.text = nextText;
    return `${SETTINGS.length} sections, now ${next}`;
  },
};

export const VIEW_NAMES = Object.keys(VIEWS);

/** A view that failed may leave a dialog open: close what is open and go to the market. */
async function settle(session) {
  await session.execute(() => {
    document.querySelector('.member-tools-dialog .tools-close')?.click();
    document.querySelector('.checkout-dialog .checkout-header .icon-button')?.click();
    location.hash = '#/';
  });
}

/** What the window showed when a view failed: its route, language and the first visible words. */
async function shownNow({ session }) {
  try {
    const now = await session.execute(() => ({
      hash: location.hash,
      lang: document.documentElement.lang,
      words: document.body.innerText.replace(/\s+/g, ' ').slice(0, 400),
    }));
    return `window at ${now.hash} (${now.lang}): ${now.words}`;
  } catch (error) {
    return `the window did not answer: ${error.message ?? error}`;
  }
}

/**
 * Runs one round, starting no view after `until`; `onView(name, ok, ms, note)` hears each view
 * and `onFailure(name)` may keep a screenshot. A failed view is recorded and the round goes on.
 */
export async function runRound(ctx, until, onView, onFailure) {
  ctx.state.product = '';
  // The language the window shows now (a failed switch last round leaves the old one).
  const lang = await ctx.session.execute(() => document.documentElement.lang);
  if (LOCALES.includes(lang) && lang !== ctx.locale) {
    ctx.locale = lang;
    ctx.text = catalogue(lang);
  }
  for (const name of VIEW_NAMES) {
    if (Date.now() >= until) return;
    const start = Date.now();
    try {
      const note = await VIEWS[name](ctx);
      onView(name, true, Date.now() - start, note);
    } catch (error) {
      onView(name, false, Date.now() - start, `${error.message ?? error}; ${await shownNow(ctx)}`);
      await onFailure(name);
      try {
        await settle(ctx.session);
      } catch {
        // the next view reports what is wrong
      }
    }
  }
}
