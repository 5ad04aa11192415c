import { describe, expect, it } from 'vitest';
import { t } from '../../foundation/i18n';
import { replyPreviewText } from '../composer/replyPreview';
import { typingLine } from '../composer/typingLine';
import { channelMessage } from '../testing/messageFactory';
import { contentSegments } from './contentSegments';

const ALI = '11111111-2222-3333-4444-555555555555';
const GONE = '99999999-9999-9999-9999-999999999999';
const labels = { userLabel: (id: string) => (id === ALI ? 'Ali' : null), roleLabel: () => null };

describe('message content', () => {
  it('splits text, mentions and links, with fallbacks for unknown people', () => {
    expect(contentSegments(`hi <@${ALI}> see https://x.example/a). <@${GONE}>`, labels)).toEqual([
      { kind: 'text', text: 'hi ' },
      { kind: 'mention', type: 'user', id: ALI, label: 'Ali' },
      { kind: 'text', text: ' see ' },
      { kind: 'link', url: 'https://x.example/a' },
      { kind: 'text', text: '). ' },
      { kind: 'mention', type: 'user', id: GONE, label: t('mentions.labelFallback') },
    ]);
  });

  it('leaves tokens as text in conversations', () => {
    expect(contentSegments(`<@${ALI}> http://a.example`, null)).toEqual([
      { kind: 'text', text: `<@${ALI}> ` },
      { kind: 'link', url: 'http://a.example' },
    ]);
  });
});

describe('reply preview', () => {
  const file = (fileName: string) => ({
    id: fileName,
    fileName,
    contentType: 'text/plain',
    sizeBytes: 1,
    isImage: false,
    url: '',
  });
  it.each<[string, Parameters<typeof channelMessage>[1], string]>([
    ['collapses white space and decodes mentions', { content: `hey\n\n <@${ALI}>` }, 'hey @Ali'],
    ['cuts to 80 characters', { content: 'x'.repeat(100) }, 'x'.repeat(80)],
    ['names the only attachment', { content: ' ', attachments: [file('a.pdf')] }, 'a.pdf'],
    [
      'counts several attachments',
      { content: '', attachments: [file('a'), file('b')] },
      t('chat.replyAttachments', { count: 2 }),
    ],
    ['says deleted', { content: 'secret', isDeleted: true }, t('chat.deletedMessage')],
  ])('%s', (_name, fields, expected) => {
    expect(replyPreviewText(channelMessage('m', fields), labels)).toBe(expected);
  });
});

describe('typing line', () => {
  it.each<[number, string]>([
    [0, ''],
    [1, t('typing.one', { name: 'P1' })],
    [2, t('typing.two', { first: 'P1', second: 'P2' })],
    [3, t('typing.many', { count: 3 })],
  ])('%i people', (count, expected) => {
    const people = Array.from({ length: count }, (_, i) => ({ username: `p${i + 1}`, displayName: `P${i + 1}` }));
    expect(typingLine(people)).toBe(expected);
  });
});
