// The areas a signed-in person uses, plugged into the session, the workspace start-up and the
// root's effects. They are a chunk of their own, loaded after the first frame, so the first
// screen does not wait for them (shell/root/signedInAreas.ts).
import { installRealtime } from './realtime';
import { installChat } from './chat/installChat';
import { navigation } from './chat/navigation/appNavigation';
import { installNotifications } from './chat/notifications/installNotifications';
import { useServerStore } from './chat/servers/serverStore';
import { installVoice } from './voice/installVoice';

export function installSignedInAreas(): void {
  // The hub plugs into the session, the workspace start-up and the tray.
  installRealtime();
  // The chat stores go second: they refine the hub's plain server selection.
  installChat();
  // Notifications: the start-up snapshot, live hub events, mention badges and the home badge.
  installNotifications();
  // Voice: joins, leaves and resumes; the session and the media library load on the first join.
  installVoice({ community: useServerStore, navigation });
}
