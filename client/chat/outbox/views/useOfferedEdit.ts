// A composer takes the text of a "not sent" row the user chose to edit, when it is for its
// channel or conversation.
import { useEffect, useRef } from 'react';
import type { OutboxTarget } from '../outboxEntries';
import { useOutboxEditStore } from '../outboxEdits';
import { takeOfferedEdit } from '../outboxOperations';

export function useOfferedEdit(
  target: OutboxTarget | null,
  boxIsEmpty: () => boolean,
  load: (content: string) => void,
): void {
  const latest = useRef({ boxIsEmpty, load });
  useEffect(() => {
    latest.current = { boxIsEmpty, load };
  });
  const edit = useOutboxEditStore((state) => state.edit);
  useEffect(() => {
    if (!edit || !target) return;
    const content = takeOfferedEdit(target, latest.current.boxIsEmpty());
    if (content !== null) latest.current.load(content);
  }, [edit, target]);
}
