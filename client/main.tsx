import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './foundation/settings/settingsStore';
import { startBridge } from './foundation/host';
import { currentLanguage, loadDictionary } from './foundation/i18n';
import { useAuthStore } from './account/session';
import { ClientRoot } from './shell/root/ClientRoot';
import { installRealtime } from './realtime';
import { installChat } from './chat/installChat';
import { navigation } from './chat/navigation/appNavigation';
import { installNotifications } from './chat/notifications/installNotifications';
import { useServerStore } from './chat/servers/serverStore';
import { installVoice } from './voice/installVoice';

// The bridge start-up runs beside the first render; a failure only disables desktop notifications.
startBridge().catch((error: unknown) => console.warn('[notifications] bootstrap failed', error));

// The hub plugs into the session, the workspace start-up and the tray before anything renders.
installRealtime();
// The chat stores go second: they refine the hub's plain server selection.
installChat();
// Notifications: the start-up snapshot, live hub events, mention badges and the home badge.
installNotifications();
// Voice: joins, leaves and resumes; the session and the media library load on the first join.
installVoice({ community: useServerStore, navigation });

// A stored session shows the workspace on the first frame, without a network round trip.
useAuthStore.getState().initFromStorage();

// The document's language decides upper-casing (the Turkish dotted İ) before the first frame; the
// host's engine does not restyle text when it changes later.
document.documentElement.lang = currentLanguage();

function render(): void {
  const mount = document.getElementById('root');
  if (!mount) return;
  createRoot(mount).render(
    <StrictMode>
      <ClientRoot />
    </StrictMode>,
  );
}

// Only the current language's table is loaded; a failed load still renders, and the views retry.
loadDictionary(currentLanguage())
  .catch((error: unknown) => console.warn('[i18n] loading the dictionary failed', error))
  .finally(render);
