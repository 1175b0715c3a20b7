// The shell's icon rail: tooltips beside the entries, never in the way of the next click.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, switchLocale } from './browser.mjs';

const SHOTS = process.env.VORLANE_E2E_SHOTS ?? '';

describe('shell tooltips', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('a click right after hovering the entry above lands on the next entry', async () => {
    const page = await browser.newPage('/community');
    await page.setViewportSize({ width: 900, height: 640 });
    const community = page.locator('a.nav-link[data-nav="community"]');
    const mall = page.locator('a.nav-link[data-nav="mall"]');
    await community.hover();
    await page.waitForTimeout(600);
    const tip = await community.evaluate((el) => {
      const style = getComputedStyle(el, '::after');
      return { content: style.content, opacity: style.opacity, pointerEvents: style.pointerEvents };
    });
    assert.deepEqual(tip, { content: '"社区"', opacity: '1', pointerEvents: 'none' });
    if (SHOTS) {
      mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: path.join(SHOTS, 'nav-tooltip.png') });
    }
    // Whatever lies over the next entry's middle belongs to that entry.
    const box = await mall.boundingBox();
    const hit = await page.evaluate(
      ([x, y]) => document.elementFromPoint(x, y)?.closest('a')?.getAttribute('data-nav'),
      [box.x + box.width / 2, box.y + box.height / 2],
    );
    assert.equal(hit, 'mall');
    await mall.click();
    await page.waitForURL(/#\/mall$/);
    await page.close();
  });

  it('the bell tooltip stays inside the window', async () => {
    const page = await browser.newPage('/');
    for (const size of [
      { width: 1280, height: 720 },
      { width: 900, height: 560 },
    ]) {
      await page.setViewportSize(size);
      const bell = page.locator('.bell-button');
      await bell.hover();
      await page.waitForTimeout(600);
      // The tooltip's box, measured from a copy of its style on a real element.
      const rect = await bell.evaluate((el) => {
        const style = getComputedStyle(el, '::after');
        const probe = document.createElement('span');
        for (const name of [
          'position',
          'top',
          'left',
          'padding',
          'font-size',
          'line-height',
          'white-space',
          'transform',
        ]) {
          probe.style.setProperty(name, style.getPropertyValue(name));
        }
        probe.textContent = el.getAttribute('data-tip');
        el.appendChild(probe);
        const r = probe.getBoundingClientRect();
        probe.remove();
        return {
          top: r.top,
          bottom: r.bottom,
          left: r.left,
          right: r.right,
          opacity: style.opacity,
        };
      });
      SHOTS &&
        (await page.screenshot({ path: path.join(SHOTS, `bell-tooltip-${size.width}.png`) }));
      assert.equal(rect.opacity, '1');
      assert.ok(rect.top >= 0 && rect.left >= 0, JSON.stringify(rect));
      assert.ok(rect.bottom <= size.height && rect.right <= size.width, JSON.stringify(rect));
      await page.mouse.move(size.width / 2, 10);
    }
    await page.close();
  });
});

describe('shell layout', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('one search field, 40 px high, in the market, the community and the mall', async () => {
    const page = await browser.newPage('/');
    const heights = {};
    for (const [route, pane, card] of [
      ['home', '.market-list-pane', '.market-card'],
      ['community', '.community-feed-pane', '.post-card'],
      ['mall', '.mall-catalog-pane', '.mall-card'],
    ]) {
      await page.locator(`nav a[data-nav="${route}"]`).click();
      // Measured once the pane is full: a full pane is what squeezed the field.
      await page.locator(`${pane} ${card}`).first().waitFor();
      heights[route] = await page
        .locator(`${pane} .search-field`)
        .evaluate((el) => el.getBoundingClientRect().height);
    }
    assert.deepEqual(heights, { home: 40, community: 40, mall: 40 });
    await page.close();
  });

  it('a narrow window shows the market and the community as their list alone', async () => {
    const page = await browser.newPage('/');
    await page.setViewportSize({ width: 740, height: 800 });
    for (const [route, pane, card, detail] of [
      ['home', '.market-list-pane', '.market-card', '.market-detail-pane'],
      ['community', '.community-feed-pane', '.post-card', '.community-detail-pane'],
    ]) {
      await page.locator(`nav a[data-nav="${route}"]`).click();
      await page.locator(`${pane} ${card}`).first().waitFor();
      assert.equal(await page.locator(detail).isVisible(), false, `${route}: detail shown`);
      const content = await page.locator('.content').boundingBox();
      const list = await page.locator(pane).boundingBox();
      assert.equal(Math.round(list.width), Math.round(content.width), `${route}: list narrowed`);
    }
    await page.close();
  });

  it('the signed-out account line is whole in both languages', async () => {
    const page = await browser.newPage('/');
    for (const [locale, text] of [
      ['ko', '로그인이 필요합니다'],
      ['zh-Hans', '需要登录'],
    ]) {
      await switchLocale(page, locale);
      const line = page.locator('.sidebar-footer .account-id', { hasText: text });
      await line.waitFor();
      const fits = await line.evaluate(
        (el) => el.scrollWidth <= el.clientWidth && el.scrollHeight <= el.clientHeight,
      );
      assert.ok(fits, `${locale}: the line is cut`);
      const footer = await page.locator('.sidebar-footer').boundingBox();
      const box = await line.boundingBox();
      assert.ok(box.y + box.height <= footer.y + footer.height, `${locale}: below the block`);
    }
    await page.close();
  });
});
