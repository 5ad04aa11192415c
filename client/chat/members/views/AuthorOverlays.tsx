// Hosts the popout, menu and moderation dialogs opened from a message's author. They are drawn
// into the document's body, so the chat view's layout and stacking cannot cover them.
import { createPortal } from 'react-dom';
import { useAuthStore } from '../../../account/session';
import { useAuthorOverlayStore } from '../authorOverlayStore';
import { MemberOverlays } from './MemberOverlays';

export function AuthorOverlays() {
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const serverId = useAuthorOverlayStore((state) => state.serverId);
  const overlay = useAuthorOverlayStore((state) => state.overlay);
  const change = useAuthorOverlayStore((state) => state.change);
  if (serverId === null || overlay === null) return null;
  return createPortal(
    <MemberOverlays
      serverId={serverId}
      currentUserId={currentUserId}
      overlay={overlay}
      onChange={change}
      source="message-author"
    />,
    document.body,
  );
}
