import { describe, expect, it } from 'vitest';
import {
  NOTIFICATION_FIELDS,
  documentUrl,
  notificationEnabled,
  notificationFields,
  settingsSection,
} from './settingsRecords';

describe('settingsSection', () => {
  it.each<[unknown, string]>([
    [undefined, 'preferences'],
    ['', 'preferences'],
    ['nowhere', 'preferences'],
    ['Blocks', 'preferences'],
    ['notifications', 'notifications'],
    ['addresses', 'addresses'],
    ['terms', 'terms'],
    ['blocks', 'blocks'],
    ['reports', 'reports'],
    ['support', 'support'],
    [['reports', 'blocks'], 'reports'],
  ])('%j selects %s', (param, section) => {
    expect(settingsSection(param)).toBe(section);
  });
});

describe('notificationFields', () => {
  it.each<[boolean, 0 | 1]>([
    [false, 0],
    [true, 1],
  ])('switched %s sends all seven fields with %s', (enabled, value) => {
    const fields = notificationFields(enabled);
    expect(Object.keys(fields).sort()).toEqual(
      [
        'push_activity',
        'push_chat',
        'push_community',
        'push_interaction',
        'push_mall',
        'push_system',
        'receive_message',
      ].sort(),
    );
    expect(Object.values(fields)).toEqual(NOTIFICATION_FIELDS.map(() => value));
  });
});

describe('notificationEnabled', () => {
  it.each<[string, unknown, boolean]>([
    ['no reply', undefined, true],
    ['no settings', {}, true],
    ['settings null', { settings: null }, true],
    ['no receive_message', { settings: { push_chat: 0 } }, true],
    ['1', { settings: { receive_message: 1 } }, true],
    ['"1"', { settings: { receive_message: '1' } }, true],
    ['0', { settings: { receive_message: 0 } }, false],
    ['"0"', { settings: { receive_message: '0' } }, false],
    ['2', { settings: { receive_message: 2 } }, false],
    ['text', { settings: { receive_message: 'on' } }, false],
  ])('%s', (_name, data, enabled) => {
    expect(notificationEnabled(data)).toBe(enabled);
  });
});

describe('documentUrl', () => {
  it.each<[string, 'service' | 'privacy', string, string]>([
    [
      'terms in Chinese',
      'service',
      'zh-Hans',
      'https://s.example/v1/document/service?format=html&lang=zh',
    ],
    [
      'privacy in Korean',
      'privacy',
      'ko',
      'https://s.example/v1/document/privacy?format=html&lang=ko',
    ],
    [
      'another locale reads Chinese',
      'privacy',
      'en',
      'https://s.example/v1/document/privacy?format=html&lang=zh',
    ],
  ])('%s', (_name, kind, locale, url) => {
    expect(documentUrl(kind, locale, 'https://s.example/v1')).toBe(url);
  });
});
