import { describe, expect, it } from 'vitest';
import { t } from '../../foundation/i18n';
import { acceptMention, changeText, draftFromContent, encodedValue, type Draft } from './draft';
import { shiftSpans } from './mentionSpans';
import { decodeContent, encodeDraft, type MentionLabels, type MentionSpan } from './mentionTokens';
import { findMentionTrigger } from './mentionTrigger';

const ALI = '11111111-2222-3333-4444-555555555555';
const MODS = 'aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee';
const STRANGER = '99999999-9999-9999-9999-999999999999';

const labels: MentionLabels = {
  userLabel: (id) => (id === ALI ? 'Ali' : null),
  roleLabel: (id) => (id === MODS ? 'Mods' : null),
};

const span = (id: string, type: MentionSpan['type'], label: string, start: number): MentionSpan => ({
  id,
  type,
  label,
  start,
  end: start + label.length + 1,
});

describe('decoding stored content', () => {
  it.each([
    ['plain text', 'hello', 'hello', []],
    ['a user mention', `hi <@${ALI}>!`, 'hi @Ali!', [span(ALI, 'user', 'Ali', 3)]],
    ['a role mention', `<@&${MODS}> look`, '@Mods look', [span(MODS, 'role', 'Mods', 0)]],
    ['a malformed token stays text', '<@123> x', '<@123> x', []],
  ])('%s', (_name, content, value, mentions) => {
    expect(decodeContent(content, labels)).toEqual({ value, mentions });
  });

  it('shows a user who is not a member, and an unknown role, with the fallback labels', () => {
    const decoded = decodeContent(`<@${STRANGER}> <@&${STRANGER}>`, labels);
    expect(decoded.value).toBe(`@${t('mentions.labelFallback')} @${t('mentions.roleFallback')}`);
    expect(decoded.mentions.map((m) => m.type)).toEqual(['user', 'role']);
  });
});

describe('encoding a draft', () => {
  it.each<[string, string, MentionSpan[], string]>([
    ['a user mention', 'hi @Ali', [span(ALI, 'user', 'Ali', 3)], `hi <@${ALI}>`],
    ['a role mention carries &', '@Mods!', [span(MODS, 'role', 'Mods', 0)], `<@&${MODS}>!`],
    [
      'spans out of order',
      '@Mods @Ali',
      [span(ALI, 'user', 'Ali', 6), span(MODS, 'role', 'Mods', 0)],
      `<@&${MODS}> <@${ALI}>`,
    ],
    [
      'an overlapping span stays plain',
      '@Ali',
      [span(ALI, 'user', 'Ali', 0), span(MODS, 'role', 'Al', 1)],
      `<@${ALI}>`,
    ],
    ['a span beyond the value stays plain', '@Al', [span(ALI, 'user', 'Ali', 0)], '@Al'],
  ])('%s', (_name, value, mentions, encoded) => {
    expect(encodeDraft(value, mentions)).toBe(encoded);
  });

  it('round-trips through decode', () => {
    const content = `<@${ALI}> and <@&${MODS}> meet`;
    expect(encodedValue(draftFromContent(content, labels))).toBe(content);
  });
});

describe('keeping spans in step with typing', () => {
  const mention = span(ALI, 'user', 'Ali', 3); // "hi @Ali there"
  it.each<[string, string, MentionSpan[]]>([
    ['typing before the mention moves it', 'oh hi @Ali there', [{ ...mention, start: 6, end: 10 }]],
    ['typing after the mention keeps it', 'hi @Ali there!', [mention]],
    ['typing right after the label keeps it', 'hi @Alix there', [mention]],
    ['deleting one character inside drops it', 'hi @Ai there', []],
    ['replacing across it drops it', 'hi X there', []],
    ['deleting the text before it moves it', '@Ali there', [{ ...mention, start: 0, end: 4 }]],
  ])('%s', (_name, next, expected) => {
    expect(shiftSpans('hi @Ali there', next, [mention])).toEqual(expected);
  });

  it('a changed draft encodes the surviving mention only', () => {
    const draft: Draft = {
      value: '@Ali @Mods',
      mentions: [span(ALI, 'user', 'Ali', 0), span(MODS, 'role', 'Mods', 5)],
      caret: 10,
      activeIndex: 0,
    };
    const edited = changeText(draft, '@Ali @Mod', 9);
    expect(encodedValue(edited)).toBe(`<@${ALI}> @Mod`);
  });
});

describe('mention trigger', () => {
  it.each<[string, string, number | undefined, { query: string; start: number } | null]>([
    ['"@" alone at the start', '@', undefined, { query: '', start: 0 }],
    ['a query after a space', 'hi @al', undefined, { query: 'al', start: 3 }],
    ['after an opening bracket', '(@al', undefined, { query: 'al', start: 1 }],
    ['after a brace', '{@x', undefined, { query: 'x', start: 1 }],
    ['inside a word (an address)', 'me@mail', undefined, null],
    ['a space after the query closes it', 'hi @al ', undefined, null],
    ['a second "@" closes it', '@a@b', undefined, null],
    ['only the text before the caret counts', 'hi @alice', 6, { query: 'al', start: 3 }],
    ['a dismissed list', '@al', -1, null],
  ])('%s', (_name, value, caret, expected) => {
    const trigger = findMentionTrigger(value, caret ?? value.length);
    expect(trigger && { query: trigger.query, start: trigger.start }).toEqual(expected);
  });

  it('accepting a suggestion writes the label and a space, shifting later spans', () => {
    const draft: Draft = {
      value: 'hey @al @Mods',
      mentions: [span(MODS, 'role', 'Mods', 8)],
      caret: 7,
      activeIndex: 2,
    };
    const trigger = findMentionTrigger(draft.value, 7);
    expect(trigger).not.toBeNull();
    const next = acceptMention(draft, trigger!, {
      kind: 'user',
      id: ALI,
      label: 'Ali',
      username: 'ali',
      avatarUrl: null,
      status: 'online',
      colorHex: null,
    });
    expect(next.value).toBe('hey @Ali  @Mods');
    expect(next.caret).toBe(9);
    expect(encodedValue(next)).toBe(`hey <@${ALI}>  <@&${MODS}>`);
  });
});
