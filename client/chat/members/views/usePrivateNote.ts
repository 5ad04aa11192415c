// The user's private note about a person, as a field: loaded when shown, saved when it loses
// focus and once more as it goes away (only when changed). A failed save puts the last saved
// text back and shows the caller's failure text.
import { useEffect, useRef, useState } from 'react';
import { t } from '../../../foundation/i18n';
import { toast } from '../../../ui/toasts/toastStore';
import { noteOperations } from '../sessionMembers';

export function usePrivateNote(userId: string, failureKey: string) {
  const [text, setText] = useState('');
  const [loading, setLoading] = useState(true);
  const saved = useRef('');
  const latest = useRef(text);
  const loaded = useRef(false);
  useEffect(() => {
    latest.current = text;
    loaded.current = !loading;
  });
  useEffect(() => {
    let live = true;
    void noteOperations.load(userId).then((content) => {
      if (!live) return;
      saved.current = content;
      setText(content);
      setLoading(false);
    });
    return () => {
      live = false;
    };
  }, [userId]);
  const save = async () => {
    if (!loaded.current) return;
    try {
      const stored = await noteOperations.save(userId, latest.current, saved.current);
      saved.current = stored;
      setText(stored);
    } catch {
      toast.error(t(failureKey));
      setText(saved.current);
    }
  };
  const latestSave = useRef(save);
  useEffect(() => {
    latestSave.current = save;
  });
  useEffect(() => () => void latestSave.current(), []);
  return { text, setText, loading, save };
}
