// Hosts the popout, menu and moderation dialogs opened from a message's author.
import { useAuthStore } from '../../../account/session';
import { useAuthorOverlayStore } from '../authorOverlayStore';
import { MemberOverlays } from './MemberOverlays';

export function AuthorOverlays() {
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const serverId = useAuthorOverlayStore((state) => state.serverId);
  const overlay = useAuthorOverlayStore((state) => state.overlay);
  const change = useAuthorOverlayStore((state) => state.change);
  if (serverId === null || overlay === null) return null;
  return <MemberOverlays serverId={serverId} currentUserId={currentUserId} overlay={overlay} onChange={change} source="message-author" />;
}
