// The page's invite preview cache, looked up through the service.
import { inviteApi } from '../../account/api';
import { createInvitePreviewCache } from './invitePreviewCache';

export const invitePreviews = createInvitePreviewCache((code) => inviteApi.get(code));
