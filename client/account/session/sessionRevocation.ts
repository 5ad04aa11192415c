// Ends the session on the service as well when the user signs out, so a copy of the refresh token
// left behind (another tab, a backup of local storage) cannot bring it back. Best effort: sign-out
// neither waits for it nor fails on it; a service without the route (404), a refused token or no
// network only leave the token to run out on its own.
import { apiBase } from '../../foundation/config/endpoints';
import { plainHttp } from './plainHttp';

export function revokeSessionOnService(refreshToken: string): void {
  plainHttp.post(apiBase() + '/auth/logout', { token: refreshToken }).catch(() => undefined);
}
