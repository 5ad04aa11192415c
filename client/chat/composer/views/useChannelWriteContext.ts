// What the composer needs to know about the channel on screen: the server's roles, members and
// bot commands for suggestions, who the user is, and whether they may write there right now.
import { useEffect, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useAuthStore } from '../../../account/session';
import type { BotCommand, Role, ServerMember } from '../../servers/serverRecords';
import { useServerStore } from '../../servers/serverStore';
import { isTimedOut, maySendInChannel } from '../sendPermission';

const NO_ROLES: Role[] = [];
const NO_MEMBERS: ServerMember[] = [];
const NO_COMMANDS: BotCommand[] = [];
/** Longest delay a browser timer accepts; longer timeouts are looked at again after it. */
const MAX_TIMER_MS = 2_147_483_647;

/** The current time, read again when `moment` (a future time) arrives, so a timeout's end unlocks the box. */
function useClockAt(moment: string | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const at = moment ? Date.parse(moment) : NaN;
    if (!Number.isFinite(at) || at <= now) return;
    const timer = setTimeout(() => setNow(Date.now()), Math.min(at - now + 50, MAX_TIMER_MS));
    return () => clearTimeout(timer);
  }, [moment, now]);
  return now;
}

export function useChannelWriteContext(serverId: string, channelId: string) {
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const community = useServerStore(
    useShallow((state) => ({
      server: state.servers.find((entry) => entry.id === serverId) ?? null,
      channel: (state.channels[serverId] ?? []).find((entry) => entry.id === channelId) ?? null,
      roles: state.roles[serverId] ?? NO_ROLES,
      members: state.members[serverId] ?? NO_MEMBERS,
      commands: state.commands[serverId] ?? NO_COMMANDS,
    })),
  );
  const self = community.members.find((member) => member.userId === currentUserId) ?? null;
  const now = useClockAt(self?.timedOutUntil ?? null);
  const maySend = maySendInChannel({ ...community, member: self, currentUserId, now });
  /** When a timeout in force ends, so the box can say until when it stays closed. */
  const timedOutUntil = self && isTimedOut(self, now) ? (self.timedOutUntil ?? null) : null;
  return { ...community, currentUserId, maySend, timedOutUntil };
}

export type ChannelWriteContext = ReturnType<typeof useChannelWriteContext>;
