import { describe, expect, it, vi } from 'vitest';
import type { ConversationSummary, Server } from '../../account/records';
import { parseVoiceResumeRecord, type VoiceResumeRecord } from './resumeRecord';
import { resumeVoiceSession, type ResumeSteps } from './resumeVoice';

describe('voice resume record', () => {
  it.each([
    [
      'a channel record',
      '{"scope":"channel","roomId":"v1","serverId":"s1"}',
      { scope: 'channel', roomId: 'v1', serverId: 's1' },
    ],
    [
      'a conversation record',
      '{"scope":"conversation","roomId":"c1","serverId":null}',
      { scope: 'conversation', roomId: 'c1', serverId: null },
    ],
    [
      'an empty server id reads as none',
      '{"scope":"channel","roomId":"v1","serverId":""}',
      { scope: 'channel', roomId: 'v1', serverId: null },
    ],
    [
      'a numeric server id reads as none',
      '{"scope":"channel","roomId":"v1","serverId":7}',
      { scope: 'channel', roomId: 'v1', serverId: null },
    ],
    ['an unknown scope', '{"scope":"stage","roomId":"v1"}', null],
    ['a blank room id', '{"scope":"channel","roomId":"   "}', null],
    ['a numeric room id', '{"scope":"channel","roomId":5}', null],
    ['unreadable JSON', '{scope:', null],
    ['JSON that is not an object', '"channel"', null],
    ['null', 'null', null],
    ['nothing stored', null, null],
  ])('%s', (_name, raw, expected) => {
    expect(parseVoiceResumeRecord(raw)).toEqual(expected);
  });
});

describe('resuming at workspace start', () => {
  const servers = [{ id: 's1' }] as Server[];
  const conversations = [{ id: 'c1' }] as ConversationSummary[];
  const steps = (): ResumeSteps & Record<string, ReturnType<typeof vi.fn>> => ({
    openServer: vi.fn(async () => undefined),
    voiceChannelIds: vi.fn(() => ['v1']),
    selectVoiceChannel: vi.fn(),
    openConversationCall: vi.fn(),
  });

  it.each<[string, VoiceResumeRecord | null, boolean, string | null]>([
    ['no record', null, false, null],
    [
      'a voice channel of a loaded server',
      { scope: 'channel', roomId: 'v1', serverId: 's1' },
      true,
      'selectVoiceChannel',
    ],
    ['a channel of a server the user left', { scope: 'channel', roomId: 'v1', serverId: 's9' }, false, null],
    ['a channel record without server', { scope: 'channel', roomId: 'v1', serverId: null }, false, null],
    ['a channel that no longer exists', { scope: 'channel', roomId: 'v2', serverId: 's1' }, false, null],
    ['a loaded conversation', { scope: 'conversation', roomId: 'c1', serverId: null }, true, 'openConversationCall'],
    ['an unknown conversation', { scope: 'conversation', roomId: 'c9', serverId: null }, false, null],
  ])('%s', async (_name, record, resumed, step) => {
    const s = steps();
    expect(await resumeVoiceSession(record, { servers, conversations }, s)).toBe(resumed);
    for (const name of ['selectVoiceChannel', 'openConversationCall']) {
      if (name === step) expect(s[name]).toHaveBeenCalledWith(record?.roomId);
      else expect(s[name]).not.toHaveBeenCalled();
    }
  });
});
