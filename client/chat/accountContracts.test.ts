// The chat stores take their service operations as parameters; the account layer's API groups
// must fit those parameters as they are, so views can hand them over without adapters.
import { describe, expect, it } from 'vitest';
import { conversationApi, messageApi, serverApi } from '../account/api';
import type { ComposerServices } from './composer/composerStore';
import type { AttachmentUploader } from './composer/uploadFlow';
import type { ConversationHistoryDeps } from './conversations/conversationHistory';
import type { ChannelHistoryApi } from './messages/historyLoading';
import type { ReadAcknowledgementDeps } from './messages/readAcknowledgement';
import type { LayoutChangeDeps } from './servers/layoutChanges';

describe('account layer contracts', () => {
  it('the API groups fit the chat stores', () => {
    const history: ChannelHistoryApi = messageApi;
    const conversations: Pick<ConversationHistoryDeps, 'getConversation' | 'getMessages'> = conversationApi;
    const sending: ComposerServices<File>['api'] = messageApi;
    const sessions: Pick<AttachmentUploader<File>, 'createAttachmentUploadSession'> = messageApi;
    const acknowledge: ReadAcknowledgementDeps['updateReadState'] = messageApi.updateReadState;
    const reorder: LayoutChangeDeps['reorderChannelLayout'] = serverApi.reorderChannelLayout;
    expect([history, conversations, sending, sessions, acknowledge, reorder].every(Boolean)).toBe(true);
  });
});
