// Publishing in the real host window: a used item with a picture chosen in the file field (the
// upload goes through the host's forwarding), found in the market with its picture; then an
// unfinished draft that a restart of the host brings back.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe } from 'node:test';
import zlib from 'node:zlib';
import { requestWindowClose, waitForExit, x11CloseTool } from './hostApp.mjs';
import { build, hostSuite, signInBySms } from './hostSuite.mjs';

/** A real 16×16 PNG, drawn here, so the service accepts it by its content and the page decodes it. */
function makePng() {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const size = 16;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(size * (1 + size * 3));
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) rows.set([0x1f, 0x7a + y * 4, 0x6d + x * 8], y * 49 + 1 + x * 3);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** Chooses the option reading `label` (or else the first real option) of a select, as a person does. */
function chooseOption(selector, label) {
  const select = document.querySelector(selector);
  if (!select || select.disabled) return null;
  const option = label
    ? Array.from(select.options).find((o) => o.textContent.trim() === label)
    : Array.from(select.options).find((o) => o.value && !o.disabled);
  if (!option) return null;
  select.value = option.value;
  select.dispatchEvent(new Event('change', { bubbles: true }));
  return option.textContent.trim();
}

/** What the dialog's form shows. */
function formShown() {
  const dialog = document.querySelector('.publish-dialog');
  if (!dialog) return null;
  const selected = (select) => select?.selectedOptions[0]?.textContent.trim() ?? '';
  return {
    title: dialog.querySelector('input[name="title"]').value,
    description: dialog.querySelector('textarea[name="description"]').value,
    price: dialog.querySelector('input[name="price"]')?.value ?? '',
    categories: Array.from(dialog.querySelectorAll('select[data-level]'), selected).filter(
      (name) => name,
    ),
    district: selected(dialog.querySelector('select[name="district"]')),
    place: dialog.querySelector('.publish-preview').textContent.trim(),
  };
}

describe('publishing in the host window', { concurrency: false }, () => {
  const suite = hostSuite('publish');
  const { step } = suite;
  const folder = mkdtempSync(path.join(os.tmpdir(), 'vorlane-host-publish-'));
  const picture = path.join(folder, 'rice-cooker.png');
  const title = `电饭煲 ${Date.now() % 100000}`;
  let draftShown = null;

  before(async () => {
    writeFileSync(picture, makePng());
    await suite.start();
  });
  after(async () => {
    await suite.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  async function openDialog(session) {
    await session.click(await session.find('.publish-button'));
    await session.waitUntil(
      () =>
        document.querySelector('.publish-dialog select[name="region"]') &&
        !document.querySelector('.publish-dialog select[name="region"]:disabled'),
      { what: 'the publish dialog with its regions' },
    );
  }

  /** Fills a used item down to a leaf category, the price and a district. */
  async function fillUsed(session, itemTitle) {
    await session.type(await session.find('.publish-dialog input[name="title"]'), itemTitle);
    await session.type(
      await session.find('.publish-dialog textarea[name="description"]'),
      '九成新，河南区自取。',
    );
    for (let level = 0; level < 3; level++) {
      const chosen = await session.waitUntil(chooseOption, {
        args: [`.publish-dialog select[data-level="${level}"]`],
        what: `a category at level ${level}`,
      });
      assert.ok(chosen);
      // A leaf has no further level; one appears (loading) for a category with children.
      const deeper = await session.waitUntil(
        (next) =>
          !document.querySelector('.publish-dialog select[data-level]:disabled') && {
            more: Boolean(document.querySelector(`.publish-dialog select[data-level="${next}"]`)),
          },
        { args: [level + 1], what: 'the next category level' },
      );
      if (!deeper.more) break;
    }
    await session.type(await session.find('.publish-dialog input[name="price"]'), '12.50');
    await session.waitUntil(chooseOption, {
      args: ['.publish-dialog select[name="district"]', '河南区'],
      what: 'the district 河南区',
    });
    assert.equal(
      await session.execute(() => document.querySelector('.publish-preview').textContent.trim()),
      '吉林 延边 延吉 河南区',
    );
  }

  step('publishes a used item with a picture chosen in the file field', async () => {
    const { session } = await suite.launch();
    await signInBySms(session, '13800000002');
    await session.execute(() => {
      location.hash = '#/';
    });
    await openDialog(session);
    await fillUsed(session, title);
    await session.chooseFiles(await session.find('.publish-dialog .publish-image-input'), [
      picture,
    ]);
    await session.waitUntil(
      () => {
        const previews = document.querySelectorAll('.publish-previews img');
        return previews.length === 1 && previews[0].complete && previews[0].naturalWidth > 0;
      },
      { what: 'the preview of the chosen picture' },
    );
    await session.click(await session.find('.publish-dialog .publish-submit'));
    await session.waitUntil(() => !document.querySelector('.publish-dialog'), {
      limitMs: 30_000,
      what: 'the dialog to close after publishing',
    });
  });

  step('finds the item in the market with its picture', async () => {
    const { session } = suite.host;
    // Views are not kept: coming back to the market lists what the service has now.
    await session.execute(() => {
      location.hash = '#/community';
    });
    await session.waitUntil(() => location.hash === '#/community', { what: 'the feed route' });
    await session.execute(() => {
      location.hash = '#/';
    });
    const card = await session.waitUntil(
      (wanted) => {
        const first = document.querySelector('.item-list .market-card');
        const img = first?.querySelector('img');
        if (first?.querySelector('.market-card-title')?.textContent.trim() !== wanted) return null;
        return img?.complete && img.naturalWidth > 0
          ? { src: img.getAttribute('src'), width: img.naturalWidth }
          : null;
      },
      { args: [title], what: 'the new item first in the market with its picture loaded' },
    );
    assert.match(card.src, /\/img\/uploads\//);
    await session.click(await session.find('.item-list .market-card'));
    await session.waitUntil(
      (wanted) => document.querySelector('.market-detail-title')?.textContent.trim() === wanted,
      { args: [title], what: 'the item detail' },
    );
  });

  step('leaves an unfinished draft in the dialog', async () => {
    const { session } = suite.host;
    await openDialog(session);
    const shown = await session.execute(formShown);
    assert.equal(shown.title, '', 'the published form was emptied');
    await fillUsed(session, `${title} 二号`);
    draftShown = await session.execute(formShown);
    await session.click(await session.find('.publish-dialog .dialog-header .icon-button'));
    await session.waitUntil(() => !document.querySelector('.publish-dialog'), {
      what: 'the dialog to close',
    });
  });

  step('restores the draft after the host restarts', async () => {
    const { session, pid } = suite.host;
    await requestWindowClose(x11CloseTool(build), suite.desktop.display);
    await waitForExit(pid);
    await session.end();
    suite.host = null;

    const restarted = (await suite.launch()).session;
    await openDialog(restarted);
    // The form once the stored category path and district are chosen again.
    const shown = await restarted.waitUntil(
      `const form = (${formShown})();
       return form && form.categories.length === arguments[0] && form.district ? form : null;`,
      { args: [draftShown.categories.length], what: 'the restored category path and district' },
    );
    assert.deepEqual(shown, draftShown);
  });
});
