import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Channel, ConversationSummary, Server } from '../../account/records';
import { useAuthStore } from '../../account/session';
import { useSettingsStore } from '../../foundation/settings/settingsStore';
import { voiceParticipantFromRecord, type VoiceParticipant } from '../../account/records/voiceParticipant';
import { useVoiceStore } from '../voiceStore';
import { voiceBadge } from './linkQuality';
import { avatarColour, channelRoster, localMuteCheck, speakingFirst } from './rosterRules';
import { VoiceChannelView } from './VoiceChannelView';
import { voiceLocation } from './voiceLocation';

const { joinVoiceChannel } = vi.hoisted(() => ({ joinVoiceChannel: vi.fn(async () => undefined) }));
vi.mock('../voiceActions', async (original) => ({ ...(await original<typeof import('../voiceActions')>()), joinVoiceChannel }));

const person = (userId: string, flags: Partial<VoiceParticipant> = {}): VoiceParticipant => ({
  ...voiceParticipantFromRecord({ userId, displayName: userId.toUpperCase() }),
  ...flags,
});

beforeEach(() => {
  useVoiceStore.getState().resetAll();
  useSettingsStore.setState({ localMutedUsersByServer: {}, memberVolumesByServer: {} });
  useAuthStore.setState({ user: { id: 'me', username: 'me', displayName: 'Me', avatarUrl: null } as never, isAuthenticated: true });
  joinVoiceChannel.mockClear();
});

describe('roster rules', () => {
  it('the connected channel shows the live room, others their hub list', () => {
    const state = {
      activeScope: 'channel' as const,
      activeChannelId: 'v1',
      participants: [person('me'), person('u2')],
      channelParticipants: { v1: [person('stale')], v2: [person('u3')] },
    };
    expect(channelRoster(state, 'v1').map((p) => p.userId)).toEqual(['me', 'u2']);
    expect(channelRoster(state, 'v2').map((p) => p.userId)).toEqual(['u3']);
    expect(channelRoster(state, 'v3')).toEqual([]);
  });

  it.each([
    { name: 'speaking people first, others keep their order', list: [person('a'), person('b', { isSpeaking: true }), person('c')], localMuted: [], order: 'bac' },
    { name: 'a muted speaker does not jump ahead', list: [person('a'), person('b', { isSpeaking: true, isMuted: true })], localMuted: [], order: 'ab' },
    { name: 'a locally muted speaker does not jump ahead', list: [person('a'), person('b', { isSpeaking: true })], localMuted: ['b'], order: 'ab' },
    { name: 'the user is never locally muted', list: [person('a'), person('me', { isSpeaking: true })], localMuted: ['me'], order: 'mea' },
  ])('$name', ({ list, localMuted, order }) => {
    const check = localMuteCheck({ s1: localMuted }, 's1', 'me');
    expect(speakingFirst(list, check).map((p) => p.userId).join('')).toBe(order);
  });

  it('gives each user id a stable colour of the six', () => {
    expect(avatarColour('')).toBe('#4b8eff');
    expect(avatarColour('a')).toBe(avatarColour('a'));
    // A long id overflows 32 bits and must still land inside the palette.
    expect(['#4b8eff', '#5a78c9', '#3f567a', '#6f88c9', '#44629d', '#516ca8']).toContain(avatarColour('x'.repeat(64)));
  });
});

describe('voice link badge', () => {
  const base = { activeScope: 'channel' as const, activeChannelId: 'v1', activeConversationId: null, connecting: false, lineState: 'open' as const };
  it.each([
    [{ ...base, activeScope: null, activeChannelId: null, connectionQuality: 'excellent' as const }, 0, 'neutral', 'Ses sunucusu • bağlı değil'],
    [{ ...base, connecting: true, connectionQuality: 'good' as const }, 0, 'neutral', 'Ses sunucusu • bağlanıyor'],
    [{ ...base, connectionQuality: 'excellent' as const }, 4, 'online', 'Ses sunucusu • çok iyi'],
    [{ ...base, connectionQuality: 'good' as const }, 3, 'online', 'Ses sunucusu • iyi'],
    [{ ...base, connectionQuality: 'poor' as const }, 2, 'online', 'Ses sunucusu • zayıf'],
    [{ ...base, connectionQuality: 'lost' as const }, 4, 'offline', 'Ses sunucusu • bağlantı koptu'],
    [{ ...base, connectionQuality: 'unknown' as const }, 1, 'neutral', 'Ses sunucusu • ölçülüyor'],
    [{ ...base, activeScope: 'conversation' as const, activeChannelId: null, activeConversationId: 'c1', connectionQuality: 'good' as const }, 3, 'online', 'Sesli sohbet • iyi'],
    [{ ...base, connectionQuality: 'good' as const, lineState: 'reconnecting' as const }, 4, 'offline', 'Ses sunucusu • yeniden bağlanıyor'],
    [{ ...base, connectionQuality: 'lost' as const, lineState: 'rejoining' as const }, 4, 'offline', 'Ses sunucusu • yeniden bağlanıyor'],
  ])('%#', (state, bars, variant, tooltip) => {
    expect(voiceBadge(state)).toEqual({ bars, variant, tooltip });
  });
});

describe('voice location', () => {
  const servers = [{ id: 's1', name: 'Studio' }, { id: 's2', name: 'Garden' }] as Server[];
  const channels = { s2: [{ id: 'v1', name: 'Lounge', type: 'voice' }] as Channel[] };
  const summary = (name: string | null, names: string[]) =>
    ({ id: 'c1', name, members: names.map((displayName) => ({ displayName })) }) as unknown as ConversationSummary;
  it.each([
    ['a voice channel', { activeScope: 'channel' as const, activeChannelId: 'v1', activeConversationId: null }, {}, { serverName: 'Garden', channelName: 'Lounge' }],
    ['no session', { activeScope: null, activeChannelId: null, activeConversationId: null }, {}, null],
    ['a named call', { activeScope: 'conversation' as const, activeChannelId: null, activeConversationId: 'c1' }, { c1: summary(' Team ', []) }, { serverName: null, channelName: 'Team' }],
    ['an unnamed call', { activeScope: 'conversation' as const, activeChannelId: null, activeConversationId: 'c1' }, { c1: summary(null, ['A', 'B', 'C', 'D']) }, { serverName: null, channelName: 'A, B, C' }],
    ['a call not loaded', { activeScope: 'conversation' as const, activeChannelId: null, activeConversationId: 'c1' }, {}, { serverName: null, channelName: 'Sesli sohbet' }],
  ])('%s', (_name, voice, conversations, expected) => {
    expect(voiceLocation(voice, servers, channels, conversations)).toEqual(expected);
  });
});

describe('voice channel view', () => {
  const lounge = { id: 'v1', serverId: 's1', name: 'Lounge', type: 'voice', position: 0 } as Channel;

  it('offers Join while elsewhere, disabled with "Connecting..." while a join runs', () => {
    render(<VoiceChannelView serverId="s1" channel={lounge} subtitle="Chat" />);
    expect(screen.getByText('Waiting stage')).toBeTruthy();
    expect(screen.getByText('When you connect, participants will appear here as cards.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Join channel' }));
    expect(joinVoiceChannel).toHaveBeenCalledWith('v1');
    act(() => useVoiceStore.getState().setConnecting(true));
    expect((screen.getByRole('button', { name: 'Connecting...' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('shows a card per participant; a locally muted speaker is not highlighted', () => {
    useSettingsStore.setState({ localMutedUsersByServer: { s1: ['u3'] } });
    act(() => {
      useVoiceStore.getState().setActiveChannel('v1');
      useVoiceStore.getState().setParticipants([
        person('me'),
        person('u2', { isSpeaking: true }),
        person('u3', { isSpeaking: true }),
        person('u4', { isMuted: true }),
      ]);
    });
    render(<VoiceChannelView serverId="s1" channel={lounge} subtitle="Chat" />);
    expect(screen.getByText('4 people are on the same voice line.')).toBeTruthy();
    const card = (id: string) => within(screen.getByTestId(`voice-card-${id}`));
    expect(card('me').getByText('Ready')).toBeTruthy();
    expect(screen.getByTestId('voice-card-u2').dataset.speaking).toBe('true');
    expect(card('u3').getByText('Locally muted')).toBeTruthy();
    expect(card('u3').getByText('Only you cannot hear their audio')).toBeTruthy();
    expect(screen.getByTestId('voice-card-u3').dataset.speaking).toBe('false');
    expect(card('u4').getAllByText('Microphone off')).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Leave channel' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Join channel' })).toBeNull();
  });
});
