// The HTTP layer without the REST client's interceptors, for the token refresh itself.
import axios from 'axios';

export const plainHttp = axios.create({ headers: { 'Content-Type': 'application/json' } });
