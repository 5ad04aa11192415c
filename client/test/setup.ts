import { afterEach } from 'vitest';
import { cleanup } from '@testing-library/react';
import { loadDictionary } from '../foundation/i18n';
import { overlayEnvironment } from '../ui/overlays/overlayLayer';

// jsdom lays nothing out, so every element would look hidden to the overlays' focus search.
overlayEnvironment.displayCheck = 'none';

// Views read texts synchronously; the app loads its language's table before the first render.
await Promise.all([loadDictionary('en'), loadDictionary('tr')]);

// Each test renders into a fresh document body.
afterEach(() => {
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
});
