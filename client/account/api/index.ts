export { api } from './client';
export { errorBody, errorMessage, isNetworkFailure, DEFAULT_ERROR_FALLBACK } from './errors';
export { authApi, legalApi, type RegisterRequest } from './authApi';
export {
  serverApi,
  isAnimatedEmojiFile,
  MEMBER_DIRECTORY_PAGE_SIZE,
  type UploadRequest,
  type RoleUpdate,
  type ChannelLayout,
} from './serverApi';
export { inviteApi } from './inviteApi';
export { userApi, type UserUpdate } from './userApi';
export { friendsApi } from './friendsApi';
export { conversationApi } from './conversationApi';
export { messageApi, channelVoiceApi, type ChannelSend, type SearchQuery } from './messageApi';
export { notificationApi, linkPreviewApi, type MarkReadTarget } from './notificationApi';
export { presignedUpload, uploadContentType, uploadFile, UploadError, type UploadFlow } from './upload';
export {
  loadServerSnapshot,
  registerSnapshotTargets,
  type ServerSnapshot,
  type SnapshotTargets,
} from './serverSnapshot';
