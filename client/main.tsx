import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './foundation/settings/settingsStore';
import { startBridge } from './foundation/host';
import { currentLanguage, loadDictionary } from './foundation/i18n';
import { useAuthStore } from './account/session';
import { ClientRoot } from './shell/root/ClientRoot';
import { registerSignedInAreasLoader } from './shell/root/signedInAreas';

// The bridge start-up runs beside the first render; a failure only disables desktop notifications.
startBridge().catch((error: unknown) => console.warn('[notifications] bootstrap failed', error));

// The hub, chat, notifications and voice are a chunk of their own: the root loads it after the
// first frame and shows the workspace once it is installed.
registerSignedInAreasLoader(() => import('./installSignedInAreas').then((module) => module.installSignedInAreas()));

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
