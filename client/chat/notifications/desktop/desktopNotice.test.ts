import { describe, expect, it, vi } from 'vitest';
import type { ClientNotification } from '../../../account/records/notifications';
import { useServerStore } from '../../servers/serverStore';
import { member } from '../../testing/communityFactory';
import { desktopNoticeContent } from './desktopNoticeContent';
import { offerDesktopNotice, type DesktopNoticeHost } from './desktopNoticeOffer';

function note(fields: Partial<ClientNotification> = {}): ClientNotification {
  return {
    id: 'n1',
    type: 'channelTag',
    rawType: 'user_tagged',
    title: 'Mert mentioned you in #general',
    body: 'bakar mısın',
    preview: 'bakar mısın',
    isRead: false,
    createdAt: '2026-03-01T10:00:00.000Z',
    readAt: null,
    friendshipId: null,
    serverId: 's1',
    serverName: 'Tasarım Ekibi',
    channelId: 'c1',
    channelName: 'general',
    messageId: 'm1',
    conversationId: null,
    conversationName: null,
    conversationMessageId: null,
    actorId: 'u2',
    actorDisplayName: 'Mert Kaya',
    actorAvatarUrl: null,
    ...fields,
  };
}

const ADA = '11111111-1111-1111-1111-111111111111';

describe('desktop notification content', () => {
  // Fixed texts, whatever the interface language.
  const fallback = 'Yeni bildirim';
  const product = 'Murmika';

  it.each([
    { name: 'actor and server', fields: {}, title: 'Mert Kaya · Tasarım Ekibi', body: '#general: bakar mısın' },
    {
      name: 'conversation name wins the place and prefixes the body',
      fields: { serverName: null, channelName: null, conversationName: ' Proje ' },
      title: 'Mert Kaya · Proje',
      body: 'Proje: bakar mısın',
    },
    {
      name: 'no actor, no place',
      fields: { actorDisplayName: '  ', serverName: '', channelName: null },
      title: product,
      body: 'bakar mısın',
    },
    {
      name: 'the title stands in for an empty body',
      fields: { body: '  ', channelName: null },
      title: 'Mert Kaya · Tasarım Ekibi',
      body: 'Mert mentioned you in #general',
    },
    {
      name: 'nothing to say',
      fields: { body: '', title: '', channelName: null },
      title: 'Mert Kaya · Tasarım Ekibi',
      body: fallback,
    },
    {
      name: 'white space runs collapse',
      fields: { body: 'a \n\n  b\t c  ' },
      title: 'Mert Kaya · Tasarım Ekibi',
      body: '#general: a b c',
    },
  ])('$name', ({ fields, title, body }) => {
    const content = desktopNoticeContent(note(fields));
    expect({ title: content.title, body: content.body }).toEqual({ title, body });
  });

  it.each([
    { length: 180, expected: (text: string) => text },
    { length: 181, expected: (text: string) => `${text.slice(0, 179)}…` },
  ])('a body of $length characters', ({ length, expected }) => {
    const text = 'x'.repeat(length);
    expect(desktopNoticeContent(note({ body: text, channelName: null })).body).toBe(expected(text));
  });

  it('drops white space before the ellipsis and never splits a symbol', () => {
    const cut = desktopNoticeContent(note({ body: `${'y'.repeat(177)} ${'😀'.repeat(10)}`, channelName: null })).body;
    expect(cut).toBe(`${'y'.repeat(177)} 😀…`);
    const spaced = desktopNoticeContent(note({ body: `${'y'.repeat(178)} zz`, channelName: null })).body;
    expect(spaced).toBe(`${'y'.repeat(178)}…`);
  });

  it('carries the ids a click needs, leaving absent ones out', () => {
    expect(desktopNoticeContent(note()).extra).toEqual({
      kind: 'notification',
      notificationId: 'n1',
      serverId: 's1',
      channelId: 'c1',
      messageId: 'm1',
    });
  });
});

describe('offering a desktop notification', () => {
  function host(overrides: Partial<DesktopNoticeHost> = {}) {
    return {
      isInsideHost: vi.fn(() => true),
      isAppInBackground: vi.fn(async () => true),
      ensureNotificationPermission: vi.fn(async () => true),
      showDesktopNotification: vi.fn(async () => undefined),
      ...overrides,
    };
  }

  it.each([
    { name: 'in a plain browser', overrides: { isInsideHost: () => false }, asked: { background: 0, permission: 0 } },
    {
      name: 'while the app is in front',
      overrides: { isAppInBackground: async () => false },
      asked: { background: 1, permission: 0 },
    },
    {
      name: 'without permission',
      overrides: { ensureNotificationPermission: async () => false },
      asked: { background: 1, permission: 1 },
    },
  ])('shows nothing $name, and asks no further than needed', async ({ overrides, asked }) => {
    const fake = host();
    const merged = { ...fake, ...overrides };
    const background = vi.spyOn(merged, 'isAppInBackground');
    const permission = vi.spyOn(merged, 'ensureNotificationPermission');
    expect(await offerDesktopNotice(note(), merged)).toBe(false);
    expect(fake.showDesktopNotification).not.toHaveBeenCalled();
    expect({ background: background.mock.calls.length, permission: permission.mock.calls.length }).toEqual(asked);
  });

  it('shows the content when the app is in the background with permission', async () => {
    const fake = host();
    expect(await offerDesktopNotice(note(), fake)).toBe(true);
    expect(fake.showDesktopNotification).toHaveBeenCalledWith(desktopNoticeContent(note()));
  });

  it.each([
    { name: 'a channel message names the mention from its server', fields: {}, body: '#general: @Ada bakar mısın' },
    {
      name: 'conversation text stays as written',
      fields: { conversationId: 'd1', conversationName: 'Proje', channelName: null },
      body: `Proje: <@${ADA}> bakar mısın`,
    },
  ])('$name', async ({ fields, body }) => {
    useServerStore.getState().setMembers('s1', [member(ADA, { displayName: 'Ada' })]);
    const fake = host();
    await offerDesktopNotice(note({ body: `<@${ADA}> bakar mısın`, ...fields }), fake);
    expect(fake.showDesktopNotification).toHaveBeenCalledWith(expect.objectContaining({ body }));
    useServerStore.getState().reset();
  });

  it('swallows a host failure', async () => {
    const fake = host({ showDesktopNotification: vi.fn(async () => Promise.reject(new Error('no bus'))) });
    await expect(offerDesktopNotice(note(), fake)).resolves.toBe(false);
  });
});
