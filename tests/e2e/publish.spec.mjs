// Publishing a used item and a community post with images, in a plain browser against the dev service.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import zlib from 'node:zlib';
import { expectInView, launchBrowser, PAGE_URL, signInBySms } from './browser.mjs';

// A real 8×8 PNG, drawn here so the browser decodes it.
function makePng() {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(8, 0);
  header.writeUInt32BE(8, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(8 * (1 + 8 * 3), 0x60);
  for (let y = 0; y < 8; y++) rows[y * 25] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
const PNG = makePng();
const png = (name) => ({ name, mimeType: 'image/png', buffer: PNG });
const DRAFT_KEY = 'vorlane.desktop.publishDraft';

describe('publish', () => {
  let browser;
  let page;

  before(async () => {
    browser = await launchBrowser();
    page = await browser.context.newPage();
    await signInBySms(page, '13800000002');
  });
  after(async () => {
    await browser?.close();
  });
  afterEach(async (t) => {
    if (process.env.VORLANE_E2E_SHOTS && page && t.passed === false) {
      await page.screenshot({
        path: `${process.env.VORLANE_E2E_SHOTS}/${t.name.replace(/\W+/g, '-')}.png`,
      });
    }
  });

  const dialog = () => page.locator('.publish-dialog');
  const draft = () =>
    page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), DRAFT_KEY);

  async function openDialog() {
    await page.locator('.publish-button').click();
    await dialog().waitFor();
    // Regions are in once the region field is enabled.
    await page.waitForFunction(
      () => !document.querySelector('.publish-dialog select[name="region"]:disabled'),
    );
  }

  /** Chooses the first entry at each category level down to a leaf. */
  async function chooseLeafCategory() {
    for (let level = 0; level < 3; level++) {
      const select = dialog().locator(`select[data-level="${level}"]`);
      if ((await select.count()) === 0) break;
      await page.waitForFunction(
        (n) => document.querySelectorAll(`select[data-level="${n}"] option`).length > 1,
        level,
      );
      await select.selectOption({ index: 1 });
      await page.waitForFunction(() => !document.querySelector('select[data-level]:disabled'));
    }
  }

  async function fillUsed(title) {
    await dialog().locator('input[name="title"]').fill(title);
    await dialog().locator('textarea[name="description"]').fill('九成新，河南区自取。');
    await chooseLeafCategory();
    await dialog().locator('input[name="price"]').fill('12.50');
    await dialog().locator('select[name="district"]').selectOption({ label: '河南区' });
    assert.equal(await dialog().locator('.publish-preview').innerText(), '吉林 延边 延吉 河南区');
  }

  it('publishes a used item with two images that the market then shows', async () => {
    await page.goto(`${PAGE_URL}/#/`);
    await openDialog();
    assert.equal(await dialog().locator('.publish-submit').isDisabled(), true);
    // Disabled for want of a leaf category, and the form says so until one is chosen.
    const hint = dialog().locator('.publish-category-hint');
    await hint.filter({ hasText: '选到最下级分类后即可发布。' }).waitFor();
    const title = `电饭煲 ${Date.now() % 100000}`;
    await fillUsed(title);
    assert.equal(await hint.count(), 0);
    await dialog()
      .locator('.publish-image-input')
      .setInputFiles([png('one.png'), png('two.png')]);
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll('.publish-previews img')].filter(
          (img) => img.naturalWidth > 0,
        ).length === 2,
    );
    const uploads = [];
    page.on('request', (r) => {
      if (r.url().includes('/v1/member_personal_store/image_upload')) uploads.push(r.url());
    });
    const published = page.waitForResponse((r) =>
      r.url().includes('/v1/member_personal_store/publish_items'),
    );
    await dialog().locator('.publish-submit').click();
    const sent = JSON.parse((await published).request().postData()).params;
    await dialog().waitFor({ state: 'detached' });
    // The view that stays says so, until the member moves on.
    const said = page.locator('.shell-notice[role="status"]', { hasText: '发布成功。' });
    await expectInView(said);
    await page.locator('nav a[data-nav="community"]').click();
    await said.waitFor({ state: 'detached' });
    await page.locator('nav a[data-nav="home"]').click();
    assert.equal(uploads.length, 2);
    assert.equal(sent.price, '12.5');
    assert.equal(sent.trade_type, 'sale');
    assert.equal(sent.township, '河南区');
    assert.equal(sent.image_names.length, 2);
    // The emptied form is what stays stored.
    assert.equal((await draft()).title, '');

    // A fresh market page: it lists what the service has now.
    const listed = page.waitForResponse((r) => r.url().includes('/v1/used_home/items_list'));
    await page.reload();
    await listed;
    const card = page.locator('.item-list .market-card').first();
    await card.locator('.market-card-title', { hasText: title }).waitFor();
    await page.waitForFunction(() => {
      const img = document.querySelector('.item-list .market-card img');
      return img?.src.includes('/img/uploads/') && img.naturalWidth > 0;
    });
    await card.click();
    await page.locator('.market-detail-title', { hasText: title }).waitFor();
    // The reload ended the in-memory session of a plain browser; another member goes on.
    await signInBySms(page, '13800000004');
  });

  it('publishes a community post that leads the feed with its image', async () => {
    await page.goto(`${PAGE_URL}/#/community`);
    await page.locator('.feed-list .post-card').first().waitFor();
    await openDialog();
    await dialog().locator('.publish-kind', { hasText: '邻里生活' }).click();
    assert.equal(await dialog().locator('select[data-level="0"]').count(), 0);
    const title = `楼下花开了 ${Date.now() % 100000}`;
    await dialog().locator('input[name="title"]').fill(title);
    await dialog().locator('textarea[name="description"]').fill('公园区的樱花开了，大家去看看。');
    await dialog()
      .locator('.publish-image-input')
      .setInputFiles([png('flower.png')]);
    const published = page.waitForResponse((r) =>
      r.url().includes('/v1/member_neighborhood_hub/publish_life'),
    );
    await dialog().locator('.publish-submit').click();
    const sent = JSON.parse((await published).request().postData()).params;
    assert.equal(sent.class_id, 22);
    assert.equal(sent.class_name, '邻里生活');
    await dialog().waitFor({ state: 'detached' });
    const said = page.locator('.shell-notice[role="status"]', { hasText: '发布成功。' });
    await expectInView(said);
    await said.getByRole('button', { name: '关闭' }).click();
    await said.waitFor({ state: 'detached' });

    await page.locator('.community-feed-pane .channel-refresh-button').click();
    await page
      .locator('.feed-list .post-card')
      .first()
      .locator('.post-card-title', { hasText: title })
      .waitFor();
    await page.waitForFunction(() => {
      const img = document.querySelector('.feed-list .post-card .post-card-cover');
      return img?.src.includes('/img/uploads/') && img.naturalWidth > 0;
    });
    // The next opening shows an empty form of the kind last used.
    await openDialog();
    assert.equal(await dialog().locator('input[name="title"]').inputValue(), '');
    assert.match(await dialog().locator('.publish-kind.active').innerText(), /邻里生活/);
    await dialog().locator('.publish-kind', { hasText: '闲置交易' }).click();
    await page.locator('.dialog-backdrop').click({ position: { x: 5, y: 5 } });
    await dialog().waitFor({ state: 'detached' });
  });

  it('a refused publication keeps the form and the draft, through closing and a restart', async () => {
    await page.goto(`${PAGE_URL}/#/`);
    await openDialog();
    const title = `太大的图片 ${Date.now() % 100000}`;
    await fillUsed(title);
    // A text file named like a picture: the service reads the content and refuses it.
    await dialog()
      .locator('.publish-image-input')
      .setInputFiles([
        { name: 'note.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') },
      ]);
    const submit = dialog().locator('.publish-submit');
    await submit.scrollIntoViewIfNeeded();
    const submitBox = await submit.boundingBox();
    await submit.click();
    await dialog().locator('.publish-error', { hasText: '发布失败，草稿已保留。' }).waitFor();
    // The error line comes above the buttons without moving them from under the pointer.
    assert.deepEqual(await submit.boundingBox(), submitBox);
    assert.equal(await dialog().locator('input[name="title"]').inputValue(), title);
    assert.equal((await draft()).title, title);
    assert.equal((await draft()).selectedCategoryIds.length >= 2, true);

    await dialog().getByRole('button', { name: '关闭' }).click();
    await page.reload();
    await page.locator('.item-list .market-card').first().waitFor();
    await openDialog();
    assert.equal(await dialog().locator('input[name="title"]').inputValue(), title);
    assert.equal(await dialog().locator('input[name="price"]').inputValue(), '12.50');
    await page.waitForFunction(() => document.querySelectorAll('select[data-level]').length >= 2);
    assert.equal(await dialog().locator('select[name="district"]').inputValue(), '45062');
    // Outside the host the session lives in memory only: the restarted page asks to sign in.
    await dialog().locator('.publish-notice', { hasText: '请先登录后发布。' }).waitFor();
  });
});
