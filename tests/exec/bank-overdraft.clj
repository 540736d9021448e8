; An overdraft that nobody catches ends the program with the ex-info's message.
(def accounts (atom {:alice 50 :bob 10}))

(defn withdraw! [id amount]
  (let [balance (@accounts id)]
    (when (< balance amount)
      (throw (ex-info (str "Insufficient funds in " (name id)) {:id id :balance balance})))
    (swap! accounts update id - amount)))

(withdraw! :alice 20)
(println "alice now has" (:alice @accounts))
(doseq [[id amount] [[:bob 5] [:bob 6]]]
  (withdraw! id amount)
  (println (name id) "now has" (id @accounts)))
