import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ClientRoot } from './shell/ClientRoot';

const mount = document.getElementById('root');
if (mount) {
  createRoot(mount).render(
    <StrictMode>
      <ClientRoot />
    </StrictMode>,
  );
}
