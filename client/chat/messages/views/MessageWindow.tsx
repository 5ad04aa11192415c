// The scrolling timeline of one channel or conversation.
import type { MessageScope } from '../messageScope';

export function MessageWindow({ scope }: { scope: MessageScope }) {
  return <div className="message-window" data-scope={scope.kind} />;
}
