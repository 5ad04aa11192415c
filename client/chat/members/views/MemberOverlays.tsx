// The popout, member menu and moderation dialogs of one member, one at a time. Each follows the
// member's live record; a dialog whose member leaves the list closes unless it is busy.
import { useServerStore } from '../../servers/serverStore';
import type { ServerMember } from '../../servers/serverRecords';
import { BanDialog, KickDialog } from './RemovalDialogs';
import { MemberMenu } from './MemberMenu';
import { MemberPopout } from './MemberPopout';
import { TimeoutDialog } from './TimeoutDialog';
import type { ModerationDialogKind } from '../moderationDialogKind';
import type { MenuSource } from '../socialMenu';

export type MemberOverlay =
  | { kind: 'popout'; userId: string; anchor: DOMRect }
  | { kind: 'menu'; userId: string; at: { x: number; y: number } }
  | { kind: 'dialog'; dialog: ModerationDialogKind; userId: string; member: ServerMember };

export interface MemberOverlaysProps {
  serverId: string;
  currentUserId: string | null;
  overlay: MemberOverlay;
  onChange: (next: MemberOverlay | null) => void;
  source?: MenuSource;
}

export function MemberOverlays({
  serverId,
  currentUserId,
  overlay,
  onChange,
  source = 'member-list',
}: MemberOverlaysProps) {
  const live = useServerStore(
    (state) =>
      (state.members[serverId] ?? []).find((m) => m.userId === overlay.userId) ??
      (state.memberDirectory[serverId] ?? []).find((m) => m.userId === overlay.userId) ??
      null,
  );
  const close = () => onChange(null);
  if (overlay.kind === 'dialog') {
    // The dialog keeps the record it opened with, so a removal in progress still names the member.
    const member = live ?? overlay.member;
    const props = { serverId, member, onClose: close };
    if (overlay.dialog === 'kick') return <KickDialog {...props} />;
    if (overlay.dialog === 'ban') return <BanDialog {...props} />;
    return <TimeoutDialog {...props} />;
  }
  if (!live) return null;
  if (overlay.kind === 'popout') {
    return (
      <MemberPopout
        serverId={serverId}
        member={live}
        anchor={overlay.anchor}
        currentUserId={currentUserId}
        onClose={close}
      />
    );
  }
  return (
    <MemberMenu
      serverId={serverId}
      member={live}
      at={overlay.at}
      currentUserId={currentUserId}
      source={source}
      onClose={close}
      onDialog={(dialog) => onChange({ kind: 'dialog', dialog, userId: live.userId, member: live })}
    />
  );
}
