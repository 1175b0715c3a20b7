import { describe, expect, it } from 'vitest';
import { PROFILE_LABELS } from '../profileLabels';
import {
  buildBlockEntry,
  buildBlockList,
  buildReportEntry,
  buildReportList,
  reportStateLabel,
  type BlockEntry,
  type ReportEntry,
} from './safetyRecords';

describe('buildBlockEntry', () => {
  it.each<[string, Record<string, unknown>, string, BlockEntry]>([
    [
      'the service fields',
      {
        block_id: 12,
        target_author_name: '延吉老朴',
        target_content_title: '九成新自行车',
        reason: '隐藏卖家内容',
        created_at_text: '2026-12-01 10:00',
      },
      'zh-Hans',
      {
        id: '12',
        authorName: '延吉老朴',
        title: '九成新自行车',
        reason: '隐藏卖家内容',
        date: '2026-12-01 10:00',
      },
    ],
    [
      'fallback fields and id',
      { id: '7', author_name: '春花', content_title: '<b>冰箱</b>' },
      'zh-Hans',
      { id: '7', authorName: '春花', title: '冰箱', reason: '', date: '' },
    ],
    [
      'a Korean-only reason reads as empty outside Korean, a Korean name stays',
      { block_id: 3, target_author_name: '민준', reason: '판매자 콘텐츠 숨김' },
      'zh-Hans',
      { id: '3', authorName: '민준', title: '', reason: '', date: '' },
    ],
    [
      'Korean texts kept under Korean',
      { block_id: 3, target_author_name: '민준', reason: '판매자 콘텐츠 숨김' },
      'ko',
      { id: '3', authorName: '민준', title: '', reason: '판매자 콘텐츠 숨김', date: '' },
    ],
  ])('%s', (_name, record, locale, entry) => {
    expect(buildBlockEntry(record, locale)).toEqual(entry);
  });

  it('drops entries without an id and reads an object of records', () => {
    const list = buildBlockList({ a: { block_id: 1 }, b: { reason: 'x' }, c: 'junk' }, 'zh-Hans');
    expect(list.map((entry) => entry.id)).toEqual(['1']);
    expect(buildBlockList(undefined, 'zh-Hans')).toEqual([]);
  });
});

describe('reportStateLabel', () => {
  it.each<[unknown, string, string]>([
    [2, 'zh-Hans', '已处理'],
    ['2', 'ko', '처리 완료'],
    [3, 'zh-Hans', '已取消'],
    ['3', 'ko', '취소'],
    [1, 'zh-Hans', '处理中'],
    [undefined, 'ko', '처리 중'],
    ['abc', 'zh-Hans', '处理中'],
    [0, 'zh-Hans', '处理中'],
  ])('%j under %s reads %s', (state, locale, label) => {
    expect(reportStateLabel(state, locale)).toBe(label);
  });

  it('has every label in both languages', () => {
    expect(Object.keys(PROFILE_LABELS.ko).sort()).toEqual(
      Object.keys(PROFILE_LABELS['zh-Hans']).sort(),
    );
    for (const set of Object.values(PROFILE_LABELS)) {
      for (const text of Object.values(set)) expect(text).not.toBe('');
    }
  });
});

describe('buildReportEntry', () => {
  it.each<[string, Record<string, unknown>, string, ReportEntry]>([
    [
      'a handled report with the answer',
      {
        inform_id: 40,
        inform_items_name: '九成新自行车',
        inform_subject_content: '不当闲置商品',
        inform_state: 2,
        inform_datetime_text: '2026-12-02 09:30',
        inform_handle_message: '已核实并下架相关内容。',
      },
      'zh-Hans',
      {
        id: '40',
        title: '九成新自行车',
        reason: '不当闲置商品',
        state: '已处理',
        date: '2026-12-02 09:30',
        reply: '已核实并下架相关内容。',
      },
    ],
    [
      'store name and content as fallbacks, state in handling',
      { inform_id: '41', inform_store_name: '成龙数码店', inform_content: '价格虚假' },
      'zh-Hans',
      { id: '41', title: '成龙数码店', reason: '价格虚假', state: '处理中', date: '', reply: '' },
    ],
    [
      'a cancelled report under Korean',
      {
        inform_id: 42,
        inform_items_name: '아이폰 13',
        inform_subject_content: '부적절한 중고 상품',
        inform_state: '3',
        inform_handle_message: '신고를 종료했습니다.',
      },
      'ko',
      {
        id: '42',
        title: '아이폰 13',
        reason: '부적절한 중고 상품',
        state: '취소',
        date: '',
        reply: '신고를 종료했습니다.',
      },
    ],
  ])('%s', (_name, record, locale, entry) => {
    expect(buildReportEntry(record, locale)).toEqual(entry);
  });

  it('drops reports without an id', () => {
    expect(
      buildReportList([{ inform_id: 1 }, { id: 2 }, null], 'zh-Hans').map((entry) => entry.id),
    ).toEqual(['1']);
  });
});
