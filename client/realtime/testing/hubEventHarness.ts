// Hub event handlers wired to model stores, for tests of the events and of the stores behind them.
import { vi } from 'vitest';
import type { ClientNotification } from '../../account/records/notifications';
import type { HubEventContext } from '../events/hubEventContext';
import type {
  HubEventTargets,
  NotificationsTarget,
  ServerChannelRef,
  VoiceRosterTarget,
} from '../events/hubEventTargets';
import { HUB_EVENT_HANDLERS } from '../events/registerHubEvents';
import { useRealtimeStore } from '../realtimeStore';
import { idleVoiceRoster } from '../targets/idleVoiceRoster';
import { createIncomingTyping } from '../typing/incomingTyping';

export const ME = 'me';

export function message(overrides: Record<string, unknown> = {}) {
  return {
    id: 'm1',
    channelId: 'c1',
    authorId: 'other',
    authorUsername: 'other',
    authorDisplayName: 'Other',
    content: 'hi',
    createdAt: '2026-01-01T10:00:00.000Z',
    isDeleted: false,
    attachments: [],
    reactions: [],
    ...overrides,
  };
}

/** A notification store that follows the counting rules closely enough to check the intake. */
function notificationModel() {
  const records = new Map<string, ClientNotification>();
  const state = { unreadCount: 0, channelTagCounts: {} as Record<string, number> };
  const target: NotificationsTarget = {
    has: (id) => records.has(id),
    counts: () => ({ unreadCount: state.unreadCount, channelTagCounts: { ...state.channelTagCounts } }),
    upsertNotification: vi.fn((record: ClientNotification) => {
      const before = records.get(record.id);
      if (!record.isRead && (!before || before.isRead)) state.unreadCount += 1;
      if (record.isRead && before && !before.isRead) state.unreadCount = Math.max(0, state.unreadCount - 1);
      records.set(record.id, record);
    }),
    markNotificationAsRead: vi.fn((id: string) => {
      const record = records.get(id);
      if (!record || record.isRead) return;
      records.set(id, { ...record, isRead: true });
      state.unreadCount = Math.max(0, state.unreadCount - 1);
      if (record.channelId && state.channelTagCounts[record.channelId]) state.channelTagCounts[record.channelId] -= 1;
    }),
    markConversationNotificationsAsRead: vi.fn(),
    applyCountsSnapshot: vi.fn((unreadCount: number, channelTagCounts: Readonly<Record<string, number>>) => {
      state.unreadCount = unreadCount;
      state.channelTagCounts = { ...channelTagCounts };
    }),
    offerDesktopNotification: vi.fn(),
  };
  return { target, records, state };
}

function serversModel(channels: Record<string, ServerChannelRef[]>) {
  const selection = { server: 's1' as string | null, channel: 'c1' as string | null, text: 'c1' as string | null };
  return {
    selection,
    target: {
      activeServerId: () => selection.server,
      activeChannelId: () => selection.channel,
      activeTextChannelId: () => selection.text,
      channelsOf: (serverId: string) => channels[serverId] ?? [],
      selectChannel: vi.fn((id: string | null) => {
        selection.channel = id;
      }),
      selectTextChannel: vi.fn((id: string | null) => {
        selection.text = id;
      }),
      reloadServer: vi.fn(async () => undefined),
      updateMemberStatus: vi.fn(),
      updateMemberProfile: vi.fn(),
      updateMemberMute: vi.fn(),
      updateMemberTextMute: vi.fn(),
      updateMemberTimeout: vi.fn(),
      serverName: (serverId: string) => (serverId in channels ? `Server ${serverId}` : null),
      removeServer: vi.fn(),
    },
  };
}

/** Hub event handlers over model stores; `voice` is the voice roster they change. */
export function setup(voice: VoiceRosterTarget = idleVoiceRoster) {
  const notifications = notificationModel();
  const servers = serversModel({
    s1: [
      { id: 'c1', type: 'text' },
      { id: 'v1', type: 'voice' },
    ],
    s2: [{ id: 'c9', type: 'text' }],
  });
  const viewport = { channelId: null as string | null, atBottom: false };
  const held = new Set<string>();
  const targets = {
    auth: { currentUserId: () => ME, updateUser: vi.fn(), logout: vi.fn(async () => undefined) },
    notices: { info: vi.fn(), error: vi.fn() },
    voice,
    messages: {
      hasMessage: (channelId: string, id: string) => held.has(`${channelId}/${id}`),
      holdsMessages: () => held.size > 0,
      appendMessage: vi.fn((m: { channelId: string; id: string }) => held.add(`${m.channelId}/${m.id}`)),
      replaceMessages: vi.fn(),
      updateMessage: vi.fn(),
      setMessageReactions: vi.fn(),
      deleteMessage: vi.fn(),
      updateAuthorProfile: vi.fn(),
    },
    readState: { viewport: () => viewport, incrementFromMessage: vi.fn(), applyServerSnapshots: vi.fn() },
    conversations: {
      activeConversationId: () => 'd1',
      hasMessage: () => false,
      holdsMessages: () => false,
      appendMessage: vi.fn(),
      replaceMessages: vi.fn(),
      updateMessage: vi.fn(),
      setMessageReactions: vi.fn(),
      deleteMessage: vi.fn(),
      upsertConversationSummary: vi.fn(),
      updateUserProfile: vi.fn(),
    },
    servers: servers.target,
    friends: { updateFriendStatus: vi.fn(), updateUserProfile: vi.fn(), removeFriend: vi.fn(), applyOverview: vi.fn() },
    notifications: notifications.target,
    voiceSession: {
      leaveVoice: vi.fn(async () => undefined),
      joinVoiceChannel: vi.fn(async () => undefined),
      applyServerMute: vi.fn(),
      refreshConversationParticipants: vi.fn(async () => undefined),
      answerConversationCall: vi.fn(),
      ringConversationCall: vi.fn(),
    },
  } satisfies HubEventTargets;
  const reloads = {
    friendsOverview: vi.fn(async () => null as null | { friends: [] }),
    conversationSummary: vi.fn(async () => null),
    reportNotificationRead: vi.fn(),
  };
  const subscriptions = { leaveChannel: vi.fn(async () => undefined), leaveServer: vi.fn(async () => undefined) };
  const warn = vi.fn();
  const context: HubEventContext = {
    targets: () => targets,
    subscriptions,
    typing: createIncomingTyping(useRealtimeStore.getState(), {
      setTimeout: (callback, ms) => setTimeout(callback, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    }),
    reloads: reloads as unknown as HubEventContext['reloads'],
    translate: (key, params) => (params ? `${key} ${JSON.stringify(params)}` : key),
    warn,
    nowIso: () => '2026-01-01T12:00:00.000Z',
  };
  const emit = (event: string, payload?: unknown) => HUB_EVENT_HANDLERS[event](context, payload);
  return { emit, targets, notifications, servers, viewport, reloads, subscriptions, warn, held };
}

export const flush = async () => {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
};
